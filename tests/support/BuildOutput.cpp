#include "tests/support/BuildOutput.h"

#include <filesystem>
#include <system_error>

namespace qvtest {

std::string BuildOutputPath(const std::string& name) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without the program's own path the picture goes to the temporary folder.
    const std::filesystem::path folder = error ? std::filesystem::temp_directory_path() : program.parent_path();
    return (folder / name).string();
}

}  // namespace qvtest
