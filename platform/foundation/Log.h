#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// The process's one log. A line has a time (UTC), a level, a category (the
// subsystem that speaks: "Keychain", "ui", "store") and a message whose "{}"
// take the values in order ("{{" and "}}" print braces):
//
//     Log::warning("Keychain", "cannot write {} ({})", file, std::strerror(error));
//
// The number of "{}" is checked against the values when compiling. Lines go
// to standard error and, once enableFileOutput() was called, to a file under
// Library/Logs as well. Any thread may log; each line is written whole, never
// mixed with another. Control characters in a message are escaped, so a
// value can never start a line of its own.
//
// Never pass a secret (access token, password, database key, verification
// code) or a request body or URL that may carry one: log what identifies the
// thing (a file name, a path without its query), not its contents.
class Log {
public:
    enum class Level { Debug, Info, Warning, Error };

    // One value for a "{}": texts, numbers, booleans, characters, pointers.
    class Arg {
    public:
        Arg(std::string_view text) : kind_(Kind::Text), text_(text) {}
        Arg(const std::string& text) : kind_(Kind::Text), text_(text) {}
        Arg(const char* text) : kind_(text ? Kind::Text : Kind::Null), text_(text ? text : "") {}
        Arg(char c) : kind_(Kind::Char), char_(c) {}
        Arg(bool b) : kind_(Kind::Bool), bool_(b) {}
        template <typename T>
            requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        Arg(T value)
        {
            if constexpr (std::is_signed_v<T>) {
                kind_ = Kind::Signed;
                signed_ = value;
            } else {
                kind_ = Kind::Unsigned;
                unsigned_ = value;
            }
        }
        // A float prints as the shortest text that reads back as that float.
        Arg(float value) : kind_(Kind::Single), single_(value) {}
        Arg(double value) : kind_(Kind::Float), float_(value) {}
        Arg(long double value) : kind_(Kind::Float), float_(static_cast<double>(value)) {}
        Arg(const void* pointer) : kind_(Kind::Pointer), pointer_(pointer) {}

        void appendTo(std::string& out) const;

    private:
        enum class Kind { Null, Text, Char, Bool, Signed, Unsigned, Single, Float, Pointer };
        Kind kind_ = Kind::Null;
        std::string_view text_;
        union {
            std::int64_t signed_ = 0;
            std::uint64_t unsigned_;
            float single_;
            double float_;
            const void* pointer_;
            char char_;
            bool bool_;
        };
    };

    // A message text whose "{}" match the values given with it.
    template <typename... Args>
    class Format {
    public:
        template <typename Text>
            requires std::is_convertible_v<const Text&, std::string_view>
        consteval Format(const Text& text) : text_(text)
        {
            if (placeholderCount(text_) != static_cast<int>(sizeof...(Args)))
                formatDoesNotMatchItsValues();
        }
        std::string_view text() const { return text_; }

    private:
        std::string_view text_;
    };

    template <typename... Args>
    static void debug(std::string_view category, Format<std::type_identity_t<Args>...> format, const Args&... args)
    {
        write(Level::Debug, category, format.text(), args...);
    }
    template <typename... Args>
    static void info(std::string_view category, Format<std::type_identity_t<Args>...> format, const Args&... args)
    {
        write(Level::Info, category, format.text(), args...);
    }
    template <typename... Args>
    static void warning(std::string_view category, Format<std::type_identity_t<Args>...> format, const Args&... args)
    {
        write(Level::Warning, category, format.text(), args...);
    }
    template <typename... Args>
    static void error(std::string_view category, Format<std::type_identity_t<Args>...> format, const Args&... args)
    {
        write(Level::Error, category, format.text(), args...);
    }

    // Lines below the minimum (Info at start) are dropped before they are
    // formatted.
    static void setMinimumLevel(Level level);
    static Level minimumLevel();
    static bool isEnabled(Level level);

    // Also appends every line to Library/Logs/<fileName> under the sandbox
    // (created for this user only). The name is one file name, no folder.
    // False, and no file output, when the file cannot be opened.
    static bool enableFileOutput(const std::string& fileName = "Quorbel.log");
    static void disableFileOutput();
    // The file lines go to; empty when file output is off.
    static std::string fileOutputPath();

    // The message a format and its values give, before escaping.
    static std::string formatted(std::string_view format, const Arg* args, std::size_t count);
    static std::string_view levelName(Level level);

    // Takes the lines standard error would get for as long as it lives, so a
    // test can read what was logged (the file output, when on, still gets
    // them). Lines below the minimum level are dropped as usual.
    class Capture {
    public:
        struct Entry {
            Level level;
            std::string category;
            std::string message;  // escaped, as written
        };

        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        // Every line as written, each ending in a line feed.
        std::string text() const;
        std::vector<Entry> entries() const;

        struct State;

    private:
        std::shared_ptr<State> state_;
    };

private:
    template <typename... Args>
    static void write(Level level, std::string_view category, std::string_view format, const Args&... args)
    {
        if (!isEnabled(level))
            return;
        if constexpr (sizeof...(Args) == 0) {
            emit(level, category, format, nullptr, 0);
        } else {
            const Arg list[] = { Arg(args)... };
            emit(level, category, format, list, sizeof...(Args));
        }
    }

    static void emit(Level level, std::string_view category, std::string_view format, const Arg* args,
        std::size_t count);

    // Counts "{}", skipping "{{" and "}}"; -1 for a lone brace.
    static constexpr int placeholderCount(std::string_view text)
    {
        int count = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '{') {
                if (i + 1 < text.size() && text[i + 1] == '{')
                    ++i;
                else if (i + 1 < text.size() && text[i + 1] == '}')
                    ++count, ++i;
                else
                    return -1;
            } else if (text[i] == '}') {
                if (i + 1 < text.size() && text[i + 1] == '}')
                    ++i;
                else
                    return -1;
            }
        }
        return count;
    }
    // Not constexpr on purpose: reaching it while compiling a Format is the
    // compile error.
    static void formatDoesNotMatchItsValues();
};

} // namespace platform
