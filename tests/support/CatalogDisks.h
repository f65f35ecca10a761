// A catalogued disk described by the fields recognition looks at.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tests/support/CatalogBuilder.h"

namespace qvtest {

inline DiskSpec Disk(std::string name, uint32_t serial, uint32_t created, uint32_t modified = 0,
                     uint32_t scanDate = 0, std::string userName = "") {
    DiskSpec spec;
    spec.name = std::move(name);
    spec.serial = serial;
    spec.created = created;
    spec.modified = modified;
    spec.scanDate = scanDate;
    spec.userName = std::move(userName);
    return spec;
}

}  // namespace qvtest
