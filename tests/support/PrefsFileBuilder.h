// Builds preferences file images of versions 1 to 5 field by field from the
// file's layout tables, apart from the program's own writer, and the reopen
// entries behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"

namespace qvtest {

class PrefsFileBuilder {
public:
    // A zeroed fixed part of `version` with its version word, stored length
    // (versions 4 and 5: the fixed part's size) and trailer.
    explicit PrefsFileBuilder(uint32_t version);
    // An image made elsewhere (its version word says which layout it has).
    static PrefsFileBuilder FromBytes(std::vector<uint8_t> bytes);

    // Named fields of the layout, by the globals' names ("gFontSize"), plus
    // "export0", "export1", "exportScope", "export4", "heightStep",
    // "widthStep" and "oldFlags". A field the version lacks fails the test.
    PrefsFileBuilder& Set(const std::string& field, uint32_t value);
    // A length-prefixed string into a string field (the length byte as given).
    PrefsFileBuilder& SetString(const std::string& field, const std::string& text);
    PrefsFileBuilder& SetLengthByte(const std::string& field, uint8_t length);
    PrefsFileBuilder& SetPrintTweak(float vertical, float horizontal, uint8_t vSign, uint8_t hSign, uint8_t units);
    PrefsFileBuilder& Width(int kind, uint16_t width);
    PrefsFileBuilder& Visible(int kind, uint8_t visible);
    PrefsFileBuilder& Slot(int slot, const ColumnHeader& header);
    // The stored length (versions 4 and 5), the file cut or padded to it.
    PrefsFileBuilder& StoredLength(uint32_t length);
    PrefsFileBuilder& Trailer(uint32_t value);

    // A reopen entry: the flag byte, then the alias record as given.
    PrefsFileBuilder& Entry(uint8_t flag, const std::vector<uint8_t>& alias);
    PrefsFileBuilder& Raw(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t fixedSize() const { return fixed_; }
    // Where a field lies in this version (-1 when it has none).
    int OffsetOf(const std::string& field) const;

private:
    uint32_t version_;
    size_t fixed_;
    std::vector<uint8_t> bytes_;
};

}  // namespace qvtest
