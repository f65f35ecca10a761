// The label editor: the one window in which label templates are drawn. Its
// state (the globals below, shared by every label editor file), opening and
// closing, its controls, the template popup and the template commands (New,
// choosing a template, Save, Save As, Revert, Delete, Dimensions), and the
// menu bar while it is in front.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Menus.h"

// The command IDs of the editor's controls (high word 1, low word 0 to 8).
enum : uint32_t {
    kLabelEditorWindowControlCommandIdInfoFieldMenu = 65536,
    kLabelEditorWindowControlCommandIdFileListPrefsButton = 65537,
    kLabelEditorWindowControlCommandIdTemplateNameMenu = 65538,
    kLabelEditorWindowControlCommandIdNewTemplateButton = 65539,
    kLabelEditorWindowControlCommandIdSaveTemplateButton = 65540,
    kLabelEditorWindowControlCommandIdSaveAsTemplateButton = 65541,
    kLabelEditorWindowControlCommandIdRevertTemplateButton = 65542,
    kLabelEditorWindowControlCommandIdDeleteTemplateButton = 65543,
    kLabelEditorWindowControlCommandIdTemplateDimensionsButton = 65544,
};

// The editor's menus.
enum : int16_t {
    kLEInfoFieldMenuID = 82,
    kLEFontMenuID = 108,
    kLEFontNameMenuID = 109,
    kLESizeMenuID = 110,
    kLEStyleMenuID = 111,
    kLEJustificationMenuID = 112,
    kLEDirectionMenuID = 113,
    kLEArrangementMenuID = 114,
    kLETemplateNameMenuID = 117,
};

// The smallest content size of the window.
constexpr int16_t kLEMinimumWidth = 465;
constexpr int16_t kLEMinimumHeight = 310;

// The editor window; null when closed.
extern WindowRef leWindow;
// Global top-left of the content; (-1, -1) until the editor was closed once this run.
extern tb::Point leWindowPos;
// The content size; kept across closing so the editor reopens at its last size.
extern int16_t leWindowWidth, leWindowHeight;
// The template edited (empty: untitled) and the popup text when last closed.
extern tb::Str31 leCurrentTemplateName;
extern tb::Str31 leLastTemplateUsed;
// The template popup's item showing the template edited.
extern uint16_t leSelectedName;
// 1 = no unsaved changes; every edit sets it to 0.
extern uint8_t leTemplateHasBeenSaved;
// The template uses the old ('LTMP') file format.
extern uint8_t leLabelSavedAsVersion1;
// The current attributes, copied into every new item; itemKind is the tool's
// kind (1 the arrow).
extern LabelTemplateItem leCurrentState;
extern LabelTemplateDimensions leCurrentDim;
extern FileListPrefs leFileListPrefs;
// Front-most and back-most item of the template.
extern LabelItemHandle leItemListStart, leItemListEnd;
extern uint16_t leSelectionCount;
extern LabelItemHandle leSelectedItem;
// 1: the pattern palette and colours act on the fill; 0: on the line.
extern uint8_t areaPatternSelected;
// The mouse gesture in progress.
extern uint8_t leMouseStillDown, leDraggingObject, leDraggingMultipleObjects, leResizeObject, leSelectingWithBox;
// The nine controls, in the order they are made.
extern tb::ControlRef leInfoFieldMenu, leFileListPrefBtn, leTemplateNameMenu, leNewTemplateBtn, leSaveTemplateBtn,
    leSaveAsTemplateBtn, leRevertTemplateBtn, leDeleteTemplateBtn, leTemplateDimBtn;
extern tb::MenuRef leTemplateNameMenuHandle;
extern tb::MenuRef leFontMenu, leArrangementMenu;

// Labels > Label Editor: opens the editor, or brings it to the front.
void LELabelEditor();
// Closes the editor after the unsaved-changes question; nothing when closed.
// Whenever the editor stays open a quit in progress is called off.
void LECloseWindow();
// The editor's globals let go of its window, whoever closes it (DoCloseWindow
// calls it before the window goes).
void LEWindowClosing(WindowRef window);
void LESetUpNewTemplate();
void LEDoNew();
// Makes the template chosen in the popup the edited one.
void LEDoOpenLabel();
// True when the template was written (or had nothing to write).
bool LEDoSave();
// True when the template was written under the name chosen.
bool LEDoSaveAs();
void LEDoRevert();
void LEDoDelete();
void LEDoDimensions();
// True when the command was one of the editor's controls'.
bool LEHandleControlCommandId(WindowRef window, uint32_t commandID);
// Rebuilds the template popup and the label template submenu.
void LEUpdateTemplateNameMenu();
// Places the controls and sets the scroll ranges.
void LEMoveAllControls();
// The scroll maxima (each even, at least 0) and view sizes of the drawing area.
void LECalculateScrollMax(tb::Point& maximum, tb::Point& viewSize);
// Enables the controls as the template's state and the window's activity say.
void LECheckControls();
void LEAdjustMenusForLabelEditorWindow();
// The version 1 rule: whether the template may be saved in the old format.
bool LEVersion1Allowed(const LabelTemplateDimensions& dim);
// The record of the editor window (null when closed).
WindowInfoHeader* LEWindowRecord();
