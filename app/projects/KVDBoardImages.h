#pragma once
#include <memory>
#include <string>

namespace platform {
class Image;
}

// The board's own pictures (column options, priority marks), read from the
// bundle once per process: a board of fifty columns and its cards would
// otherwise read the same files again for every column and card. Main
// thread.
std::shared_ptr<platform::Image> kvd_boardImage(const std::string& name);
