#include "store/SqlDatabaseKey.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <fstream>

namespace {

// The file format's own settings: a 256-bit key drawn from the passphrase
// and the 16 bytes of salt that open the file.
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kDerivationRounds = 64000;

std::atomic<std::uint64_t> derivationCount = 0;

bool isHex(const std::string& text, std::size_t from, std::size_t count)
{
    return text.size() >= from + count
        && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
            text.begin() + static_cast<std::ptrdiff_t>(from + count),
            [](unsigned char c) { return std::isxdigit(c) != 0; });
}

void appendHex(std::string& out, const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xf]);
    }
}

} // namespace

bool SqlDatabaseKey::isRaw(const std::string& key)
{
    for (std::size_t digits : { std::size_t(kKeyBytes * 2), std::size_t((kKeyBytes + kSaltBytes) * 2) })
        if (key.size() == digits + 3 && (key[0] == 'x' || key[0] == 'X') && key[1] == '\''
            && key.back() == '\'' && isHex(key, 2, digits))
            return true;
    return false;
}

std::uint64_t SqlDatabaseKey::derivations() { return derivationCount; }
void SqlDatabaseKey::countDerivation() { ++derivationCount; }

SqlDatabaseKey SqlDatabaseKey::forFile(const std::string& path, const std::string& passphrase)
{
    SqlDatabaseKey key;
    if (isRaw(passphrase)) {
        key.text_ = passphrase;
        return key;
    }
    std::array<unsigned char, kSaltBytes> salt {};
    std::ifstream file(path, std::ios::binary);
    const bool hasSalt = file
        && file.read(reinterpret_cast<char*>(salt.data()), kSaltBytes).gcount() == kSaltBytes;
    if (!hasSalt && RAND_bytes(salt.data(), kSaltBytes) != 1)
        return key;
    std::array<unsigned char, kKeyBytes> derived {};
    countDerivation();
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()), salt.data(), kSaltBytes,
            kDerivationRounds, kKeyBytes, derived.data())
        == 1) {
        // Reserved once: a growing string would leave copies of the key in
        // the blocks it let go.
        key.text_.reserve(3 + 2 * (kKeyBytes + kSaltBytes));
        key.text_ = "x'";
        appendHex(key.text_, derived.data(), kKeyBytes);
        appendHex(key.text_, salt.data(), kSaltBytes);
        key.text_.push_back('\'');
    }
    OPENSSL_cleanse(derived.data(), derived.size());
    return key;
}

SqlDatabaseKey::~SqlDatabaseKey() { wipe(); }

SqlDatabaseKey::SqlDatabaseKey(const SqlDatabaseKey& other)
{
    text_.reserve(other.text_.size());
    text_ = other.text_;
}

SqlDatabaseKey& SqlDatabaseKey::operator=(const SqlDatabaseKey& other)
{
    if (this != &other) {
        wipe();
        text_.reserve(other.text_.size());
        text_ = other.text_;
    }
    return *this;
}

SqlDatabaseKey::SqlDatabaseKey(SqlDatabaseKey&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

SqlDatabaseKey& SqlDatabaseKey::operator=(SqlDatabaseKey&& other) noexcept
{
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
        other.wipe();
    }
    return *this;
}

void SqlDatabaseKey::wipe()
{
    if (!text_.empty())
        OPENSSL_cleanse(text_.data(), text_.size());
    text_.clear();
}
