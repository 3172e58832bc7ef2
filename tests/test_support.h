#pragma once
// Small helpers shared by the tests.
#include <string>

namespace testsupport {

// A fresh, empty folder for one test, ending with "/".
std::string FreshFolder(const std::string& name);

}
