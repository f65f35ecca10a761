// The label services the application core calls that belong to no label
// window: the name of the sheet layout in use. The label editor's and the
// label preview's closing are their windows' own.
#include "Sources/Labels/labelServices.h"

tb::Str31 currentLabelSheetLayoutName = {0};
