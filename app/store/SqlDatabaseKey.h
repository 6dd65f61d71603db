#pragma once
#include <cstdint>
#include <string>

// The key of one database file, ready for every connection to it. A
// passphrase costs a slow derivation (PBKDF2, 64,000 rounds) at the first use
// of each connection that is given it; derived here once from the file's
// salt, the store's connection and its integrity check then take the result
// as a raw key and skip it. The derived key stays in this object's memory,
// is wiped when the object goes, and never reaches a log.
class SqlDatabaseKey {
public:
    // A key of the form x'<64 hex digits>' is raw already and taken as it is.
    // Any other is derived with the salt in the file's first bytes; a file
    // without one yet (new or empty) gets a fresh salt, which the first write
    // puts in its header.
    static SqlDatabaseKey forFile(const std::string& path, const std::string& passphrase);
    // The same, remembered across launches: the key a passphrase gave for a
    // file's salt is kept in the keychain (where the passphrase itself is,
    // never in a file or setting of ours) under the file's name, with a
    // digest of the salt and passphrase it came from. A later open of the
    // same file with the same passphrase takes it without deriving; another
    // salt (a file made again) or passphrase derives afresh and replaces it.
    static SqlDatabaseKey forFileRemembered(const std::string& path, const std::string& passphrase);
    // The keychain's service of the remembered keys.
    static constexpr const char* kRememberedKeysService = "com.quorbel.db.derivedkeys";

    SqlDatabaseKey() = default;
    ~SqlDatabaseKey();
    SqlDatabaseKey(const SqlDatabaseKey& other);
    SqlDatabaseKey& operator=(const SqlDatabaseKey& other);
    SqlDatabaseKey(SqlDatabaseKey&& other) noexcept;
    SqlDatabaseKey& operator=(SqlDatabaseKey&& other) noexcept;

    // What SqlDatabase::setKey takes; empty when the derivation failed.
    const std::string& text() const { return text_; }
    bool isEmpty() const { return text_.empty(); }
    // The size of the file's pages, which every connection must be told
    // before it reads: 0 for SQLCipher's own (1 KiB).
    int pageSize() const { return pageSize_; }
    void setPageSize(int bytes) { pageSize_ = bytes; }

    // Passphrase derivations so far in this process, by this class or by a
    // connection keyed with a passphrase.
    static std::uint64_t derivations();
    static void countDerivation();
    // Whether the key is raw (x'<64 hex>' or x'<96 hex>', key and salt).
    static bool isRaw(const std::string& key);

private:
    void wipe();
    std::string text_;
    int pageSize_ = 0;
};
