#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

std::string FreshFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    const char* base = std::getenv("ZUNDO_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path() / "zundo-tests";
    fs::path dir = root / (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string() + "/";
}

}
