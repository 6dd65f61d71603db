#pragma once

// The file layer every store connection opens its files through: SQLite's
// own, except that a connection's writes to its write-ahead log are gathered
// and handed to the system in large pieces.
//
// A commit writes each changed page into the log as two writes (a 24-byte
// frame header, then the page); a sync of thousands of rows makes that
// thousands of system calls, which cost more than the encryption of the
// pages. Here consecutive writes are kept in a buffer of the file and written
// together: when the buffer is full, when a write does not follow the last,
// before any other use of the log (a read, its size, a truncation, a sync,
// closing), and at once when a commit's last page is in the buffer. A commit
// is therefore wholly in the file before SQLite publishes it to other
// connections and before it returns, so a process that ends right after a
// commit loses nothing, and a failed write fails the commit. Pages of a
// transaction not yet committed may wait in the buffer; nobody may read them
// until their commit anyway.
struct sqlite3_vfs;

class SqlLogWriteVfs {
public:
    // The name to open connections with (sqlite3_open_v2's last argument);
    // registers the layer the first time.
    static const char* name();
    // Files are opened through SQLite's default layer beneath this one. A
    // test puts a layer of its own there instead (a file system that fills
    // up, say); it must open files of the default layer's size, and nothing
    // may be open through it once it is taken away (nullptr: the default
    // again). False, and nothing changes, for a layer of larger files.
    static bool setLayerBelow(sqlite3_vfs* layer);
};
