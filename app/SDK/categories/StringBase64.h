#pragma once
#include <optional>
#include <string>
#include <string_view>

// Base64 with the standard alphabet, "=" padding and no line breaks. Byte
// data is held in std::string.

std::string stringBase64forData(std::string_view bytes);
// Of the text's UTF-8 bytes.
std::string stringBase64ForString(std::string_view text);
// Of the text's bytes up to the first zero byte.
std::string base64encode(std::string_view text);
// Lenient decoding: characters outside the alphabet are skipped, the first
// "=" ends the data, and a last group of one to three characters without "="
// after it is dropped.
std::string dataFromBase64String(std::string_view text);

// The value under the key in the app's information dictionary (display name,
// version ...) as a text; nothing when the key is absent.
std::optional<std::string> localizedString(std::string_view key);

// Percent-encoding of a URI component: A-Z, a-z, 0-9, "-" and "_" pass, every
// other byte becomes "%XX" (upper-case hex).
std::string encodeAsURIComponent(std::string_view text);
