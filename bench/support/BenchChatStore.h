/*
 * Has the store create the IM file and its tables, then writes to that file over a separate
 * connection with the store's key. One prepared insert is bound again for each row, and all values
 * follow from the row number, so fills of equal size hold the same messages.
 */
#pragma once
// The IM database the chat benchmarks open: filled with bare statements in
// one transaction, every tenth row in one big conversation, the others in
// 999 conversations of about 900 messages each. For the benchmarks that
// link the app.
#include "BenchGoal.h"

#include "store/LocalCache.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <cstdint>
#include <string>

constexpr const char* kBenchBigChat = "big";
// 999 and 10 share no factor, so the rows taken for the big chat come evenly from the others: of
// 9,990 rows each small chat keeps nine.
constexpr int kBenchChatOthers = 999;
constexpr std::int64_t kBenchChatStartMs = 1772452800000;

inline void benchChatExec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        benchFailed("chat room database", std::string(sql) + ": " + sqlite3_errmsg(db));
}

// `rows` messages into the signed-in user's IM file, made afresh.
inline void fillBenchChatStore(int rows)
{
    auto& store = LocalCache::instance();
    const auto path = store.getIMDbPath();
    if (!store.setupDB(path, LocalCache::tablesOf(LocalCache::Database::IM)))
        benchFailed("chat room database", "the IM file could not be made");
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        benchFailed("chat room database", "open");
    const std::string key = LocalCache::databaseKey();
    if (sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
        benchFailed("chat room database", "key");
    benchChatExec(db, "PRAGMA journal_mode=WAL");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db,
            "INSERT INTO message (targetid,msgid,sourceid,sourcetype,targettype,contenttype,content,timeStamp,"
            "syncstatus,played,tmSend) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
            -1, &insert, nullptr)
        != SQLITE_OK)
        benchFailed("chat room database", sqlite3_errmsg(db));
    static const std::string shortText = R"({"text":"今天下午三点开会","type":"0"})";
    static const std::string longText = R"({"text":"下午的评审改到四点，地点还是三楼会议室。请各位把上周的进度整理一下，会上逐项过一遍，有问题的提前在群里说。","type":"0"})";
    // Outside a transaction each insert would commit by itself.
    benchChatExec(db, "BEGIN");
    for (int i = 0; i < rows; ++i) {
        // Row 20 goes to "big"; row 1001 goes to "c2" with the id "b1001".
        const std::string chat = i % 10 == 0 ? std::string(kBenchBigChat) : "c" + std::to_string(i % kBenchChatOthers);
        const std::string id = "b" + std::to_string(i);
        const std::string& content = i % 3 ? shortText : longText;
        // SQLite copies the chat and the id, because both strings end with this pass while
        // bindings outlast the reset. The contents and literals live as long as the program and
        // are bound in place.
        sqlite3_bind_text(insert, 1, chat.data(), static_cast<int>(chat.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, i % 4 ? "2001" : "9001", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, "2", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, "1", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, "0", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, content.data(), static_cast<int>(content.size()), SQLITE_STATIC);
        // Rows are seven seconds apart: row 10 is 70 seconds after the start. The 64-bit product
        // keeps large row numbers from overflowing.
        const double seconds = static_cast<double>(kBenchChatStartMs / 1000 + std::int64_t(i) * 7);
        sqlite3_bind_double(insert, 8, seconds);
        sqlite3_bind_int(insert, 9, 2);
        sqlite3_bind_int(insert, 10, 1);
        sqlite3_bind_double(insert, 11, seconds);
        if (sqlite3_step(insert) != SQLITE_DONE)
            benchFailed("chat room database", sqlite3_errmsg(db));
        // A stepped statement must be reset before it takes new values.
        sqlite3_reset(insert);
    }
    benchChatExec(db, "COMMIT");
    // sqlite3_close refuses a connection that still has an unfinalized statement.
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
