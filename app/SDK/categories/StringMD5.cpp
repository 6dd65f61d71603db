/*
 * Cuts the text at its first zero byte and leaves the digest to md5Hash.
 */
#include "SDK/categories/StringMD5.h"

#include "SDK/categories/StringAdditions.h"

std::optional<std::string> stringFromMD5(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return md5Hash(text.substr(0, text.find('\0')));
}
