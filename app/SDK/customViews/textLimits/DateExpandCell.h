#pragma once
#include <string>

// The date (seconds since 1970) written with the pattern ("yyyy-M-d HH:mm"),
// in zh_CN and the shared calendar's time zone. One formatter serves every
// call and takes each call's pattern. Main thread only.
std::string titleForFormat(double date, const std::string& format);
