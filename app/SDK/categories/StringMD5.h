#pragma once
#include <optional>
#include <string>
#include <string_view>

// MD5 digests as 32 lower-case hexadecimal digits. The image cache keys its
// files by the digest of the URL, and the about screen compares the digest of
// a typed developer password with a stored one.

// (md5Hash of StringAdditions.h digests texts and byte data alike.)
// Nothing for ""; otherwise the digest of the text's bytes up to the first
// zero byte.
std::optional<std::string> stringFromMD5(std::string_view text);
