// The program as a user starts it: without a display it cannot show a
// window, so it ends at once and says why.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/BuildOutput.h"

namespace {

TEST(ProgramStart, WithoutADisplayItEndsSayingSo) {
    const std::string program = qvtest::BuildOutputPath("quorvane");
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built beside the tests";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + program + "' 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_NE(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("desktop session"), std::string::npos) << output;
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
}

}  // namespace
