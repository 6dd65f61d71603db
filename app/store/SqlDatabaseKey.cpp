/*
 * Turns a file's passphrase into the raw key SQLCipher takes, so that the slow derivation happens
 * here or not at all. forFile() derives from the passphrase and the salt in the file's first 16
 * bytes, drawing a random salt when the file has none. forFileRemembered() first tries the key
 * kept in the keychain and falls back to forFile(), storing the result for the next open. A
 * passphrase already in raw form skips both. The key's text is overwritten before its memory is
 * let go.
 */
#include "store/SqlDatabaseKey.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "platform/foundation/Keychain.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

namespace {

// The file format's own settings: a 256-bit key drawn from the passphrase
// and the 16 bytes of salt that open the file.
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;
// Part of what fixes the key: with another number the same passphrase and salt give a different
// key, and files already written would not open.
constexpr int kDerivationRounds = 64000;

std::atomic<std::uint64_t> derivationCount = 0;

bool isHex(const std::string& text, std::size_t from, std::size_t count)
{
    return text.size() >= from + count
        && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
            text.begin() + static_cast<std::ptrdiff_t>(from + count),
            [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// High half first, so 0xAF becomes "af". forFileRemembered() compares salts as such text, which
// needs the same lower case on both sides.
void appendHex(std::string& out, const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xf]);
    }
}

using Salt = std::array<unsigned char, kSaltBytes>;

// The files of a login open side by side, each on its own thread; the
// keychain is asked by one at a time.
std::mutex keychainLock;

// A missing file, or one shorter than 16 bytes such as a newly created empty one, has no salt.
std::optional<Salt> saltOf(const std::string& path)
{
    Salt salt {};
    std::ifstream file(path, std::ios::binary);
    if (file && file.read(reinterpret_cast<char*>(salt.data()), kSaltBytes).gcount() == kSaltBytes)
        return salt;
    return std::nullopt;
}

// What the remembered key is checked against: the salt and the passphrase
// it was derived from, as one digest.
std::string sourceDigest(const Salt& salt, const std::string& passphrase)
{
    unsigned char digest[SHA256_DIGEST_LENGTH] = {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool done = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1
        && EVP_DigestUpdate(context, salt.data(), salt.size()) == 1
        && EVP_DigestUpdate(context, passphrase.data(), passphrase.size()) == 1
        && EVP_DigestFinal_ex(context, digest, nullptr) == 1;
    EVP_MD_CTX_free(context);
    std::string text;
    if (done)
        appendHex(text, digest, sizeof digest);
    OPENSSL_cleanse(digest, sizeof digest);
    return text;
}

// Only the file name counts, so files of one name in different folders share a keychain item. The
// digest stored with the key keeps one from using the other's.
std::string accountOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void wipeText(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

} // namespace

bool SqlDatabaseKey::isRaw(const std::string& key)
{
    // The 3 is for the x and the two quotes, giving lengths of 67 without a salt and 99 with one.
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
    // A file without a salt gets a random one, which travels in the key for SQLCipher to use. When
    // no random bytes can be had, the key stays empty.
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
        // The finished text has 99 characters: x and a quote at 0 and 1, the key's digits from 2,
        // the salt's from 66, and the closing quote at 98.
        key.text_ = "x'";
        appendHex(key.text_, derived.data(), kKeyBytes);
        appendHex(key.text_, salt.data(), kSaltBytes);
        key.text_.push_back('\'');
    }
    OPENSSL_cleanse(derived.data(), derived.size());
    return key;
}

SqlDatabaseKey SqlDatabaseKey::forFileRemembered(const std::string& path, const std::string& passphrase)
{
    if (isRaw(passphrase))
        return forFile(path, passphrase);
    const auto account = accountOf(path);
    const auto salt = saltOf(path);
    if (salt) {
        // "<digest of salt and passphrase> <key>"; the key names its salt.
        std::optional<std::string> stored;
        {
            std::lock_guard lock(keychainLock);
            stored = platform::Keychain::passwordForService(kRememberedKeysService, account);
        }
        if (stored) {
            const auto digest = sourceDigest(*salt, passphrase);
            const auto space = stored->find(' ');
            SqlDatabaseKey remembered;
            // The digest has 64 digits, so the space must stand at 64. That test comes first and
            // guarantees that the comparison stays within the stored text.
            if (!digest.empty() && space == digest.size() && CRYPTO_memcmp(stored->data(), digest.data(), digest.size()) == 0) {
                remembered.text_.reserve(stored->size() - space - 1);
                remembered.text_.assign(*stored, space + 1);
            }
            wipeText(*stored);
            std::string saltHex;
            appendHex(saltHex, salt->data(), salt->size());
            const auto& text = remembered.text_;
            // An item that failed the digest test leaves this text empty, and isRaw() rejects it.
            // The salt digits from position 66 must also be the file's own.
            if (isRaw(text) && text.size() == 3 + 2 * (kKeyBytes + kSaltBytes)
                && text.compare(2 + 2 * kKeyBytes, saltHex.size(), saltHex) == 0)
                return remembered;
        }
    }
    auto key = forFile(path, passphrase);
    if (key.isEmpty())
        return key;
    // The salt the key carries is the one the file has, or gets at its
    // first write.
    Salt keySalt {};
    // Read back from the key, not from the file, because forFile() may have just drawn this salt
    // for a file that has none yet. Byte 0 stands at position 66 and byte 15 at 96.
    for (int i = 0; i < kSaltBytes; ++i)
        keySalt[static_cast<std::size_t>(i)] = static_cast<unsigned char>(
            std::stoi(key.text_.substr(static_cast<std::size_t>(2 + 2 * kKeyBytes + 2 * i), 2), nullptr, 16));
    std::string item;
    // Reserved once, as the key's own text is.
    item.reserve(2 * SHA256_DIGEST_LENGTH + 1 + key.text_.size());
    // A digest that could not be made is empty. The item is then 100 characters instead of 164,
    // and the size test below keeps it out of the keychain.
    item.append(sourceDigest(keySalt, passphrase));
    item.push_back(' ');
    item.append(key.text_);
    // Not remembered is only slower: the next open derives again.
    if (item.size() > 1 + key.text_.size()) {
        std::lock_guard lock(keychainLock);
        platform::Keychain::setPassword(item, kRememberedKeysService, account);
    }
    wipeText(item);
    OPENSSL_cleanse(keySalt.data(), keySalt.size());
    return key;
}

SqlDatabaseKey::~SqlDatabaseKey() { wipe(); }

SqlDatabaseKey::SqlDatabaseKey(const SqlDatabaseKey& other)
    : pageSize_(other.pageSize_)
{
    text_.reserve(other.text_.size());
    text_ = other.text_;
}

SqlDatabaseKey& SqlDatabaseKey::operator=(const SqlDatabaseKey& other)
{
    if (this != &other) {
        // Wiped before the reserve, which may move to a larger block and would release the old one
        // with the former key still in it.
        wipe();
        text_.reserve(other.text_.size());
        text_ = other.text_;
        pageSize_ = other.pageSize_;
    }
    return *this;
}

SqlDatabaseKey::SqlDatabaseKey(SqlDatabaseKey&& other) noexcept
    : text_(std::move(other.text_))
    , pageSize_(other.pageSize_)
{
    other.wipe();
}

SqlDatabaseKey& SqlDatabaseKey::operator=(SqlDatabaseKey&& other) noexcept
{
    // Without this test, moving a key onto itself would wipe it.
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
        pageSize_ = other.pageSize_;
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
