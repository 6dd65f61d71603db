/*
 * Decides from the words of an image's name or hints what picture to draw, then draws it with
 * cairo. lookOf has lookByWords try the styles in a fixed order, lets sizes from the name or entry
 * override the default, and chooses the label last because its length depends on the final size.
 * paintIcon switches on the style of that IconLook and calls shape functions that mostly work in a
 * unit square scaled by their caller. Emoji pass between the halves as one number in variant, so
 * faceOf and drawFace must number the tables alike.
 */
#include "IconPainter.h"

#include <array>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string_view>
#include <utility>

namespace bundleimages {

namespace {

// cairo takes angles in radians, and since y grows downwards here a growing angle turns clockwise
// on screen: 0 points right, half of kPi down, kPi left and one and a half times kPi up.
constexpr double kPi = 3.14159265358979323846;
// Pango puts another family in its place when this one is not installed, so the width of a text
// can differ between machines. drawLabel therefore measures its text instead of reckoning with
// known widths.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei";

// Splits 0xRRGGBB into channels from 0 to 1, the range cairo expects. 0x1E90FF gives 30/255,
// 144/255 and 255/255, about 0.12, 0.56 and 1.
constexpr Rgb rgb(int hex)
{
    return { ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0 };
}

// The palette: the app's bar blue, a quiet grey for idle icons, and tile
// colours bright enough for white shapes on them.
constexpr Rgb kBlue = rgb(0x1E90FF);
constexpr Rgb kIdleGrey = rgb(0x7B8494);
constexpr Rgb kWhite = rgb(0xFFFFFF);
constexpr Rgb kDark = rgb(0x333A45);
constexpr Rgb kRed = rgb(0xE8584F);
constexpr Rgb kGreen = rgb(0x35B06A);
constexpr Rgb kOrange = rgb(0xF39C32);
constexpr Rgb kPurple = rgb(0x8C6CDB);
constexpr Rgb kTeal = rgb(0x23A9A5);
constexpr Rgb kSkyBlue = rgb(0x3D8FE8);
constexpr Rgb kAvatarBlue = rgb(0x9DB7DC);
// tileColourOf picks from these by a hash of the name modulo their number, so adding, removing or
// moving an entry recolours tiles that already exist.
constexpr Rgb kTileColours[] = { kSkyBlue, kGreen, kOrange, kPurple, kTeal, rgb(0x6F7FA0) };

// Ties one whole word to the shape it stands for. Matching is by equality, so "dots" does not find
// "dot", and each spelling needs an entry of its own.
struct GlyphWord {
    std::string_view word;
    Glyph glyph;
    // Quarter turns clockwise from pointing right: 0 right, 1 down, 2 left, 3 up. drawGlyph turns
    // chevrons and arrows by it, and the speaker is mirrored when it is 2.
    int direction = 0;
};

// Words that name a shape (English, and the pinyin the product's names use).
constexpr GlyphWord kGlyphWords[] = {
    { "back", Glyph::Chevron, 2 }, { "return", Glyph::Chevron, 2 }, { "fanhui", Glyph::Chevron, 2 },
    { "left", Glyph::Chevron, 2 }, { "right", Glyph::Chevron, 0 }, { "next", Glyph::Chevron, 0 },
    { "disclosure", Glyph::Chevron, 0 }, { "enter", Glyph::Chevron, 0 }, { "jiantou", Glyph::Chevron, 0 },
    { "up", Glyph::Chevron, 3 }, { "down", Glyph::Chevron, 1 }, { "expand", Glyph::Chevron, 1 },
    { "dropdown", Glyph::Chevron, 1 }, { "drop", Glyph::Chevron, 1 }, { "collapse", Glyph::Chevron, 3 },
    { "arrow", Glyph::Arrow, 0 },
    { "plus", Glyph::Plus }, { "add", Glyph::Plus }, { "create", Glyph::Plus }, { "jia", Glyph::Plus },
    { "close", Glyph::Cross }, { "cancel", Glyph::Cross }, { "clear", Glyph::Cross }, { "x", Glyph::Cross },
    { "dismiss", Glyph::Cross }, { "guanbi", Glyph::Cross },
    { "check", Glyph::Check }, { "ok", Glyph::Check }, { "done", Glyph::Check }, { "confirm", Glyph::Check },
    { "tick", Glyph::Check }, { "success", Glyph::Check },
    { "select", Glyph::Radio }, { "selected", Glyph::Radio }, { "unselected", Glyph::Radio },
    { "unselect", Glyph::Radio }, { "checked", Glyph::Radio }, { "unchecked", Glyph::Radio },
    { "radio", Glyph::Radio }, { "checkbox", Glyph::Radio }, { "choose", Glyph::Radio },
    { "search", Glyph::Search }, { "find", Glyph::Search }, { "sousuo", Glyph::Search }, { "magnifier", Glyph::Search },
    { "camera", Glyph::Camera }, { "shoot", Glyph::Camera }, { "paizhao", Glyph::Camera }, { "photograph", Glyph::Camera },
    { "chat", Glyph::Bubble }, { "message", Glyph::Bubble }, { "messages", Glyph::Bubble }, { "msg", Glyph::Bubble },
    { "talk", Glyph::Bubble }, { "conversation", Glyph::Bubble }, { "xiaoxi", Glyph::Bubble }, { "sms", Glyph::Bubble },
    { "duanxin", Glyph::Bubble },
    { "comment", Glyph::Bubble }, { "comments", Glyph::Bubble }, { "reply", Glyph::Bubble }, { "im", Glyph::Bubble },
    { "contact", Glyph::Person }, { "contacts", Glyph::Person }, { "person", Glyph::Person }, { "user", Glyph::Person },
    { "me", Glyph::Person }, { "mine", Glyph::Person }, { "profile", Glyph::Person }, { "man", Glyph::Person },
    { "woman", Glyph::Person }, { "avatar", Glyph::Person }, { "head", Glyph::Person }, { "portrait", Glyph::Person },
    { "friend", Glyph::Person }, { "member", Glyph::Person }, { "lianxiren", Glyph::Person }, { "touxiang", Glyph::Person },
    { "male", Glyph::Person }, { "female", Glyph::Person }, { "people", Glyph::Group },
    { "group", Glyph::Group }, { "groups", Glyph::Group }, { "team", Glyph::Group }, { "department", Glyph::Department },
    { "dept", Glyph::Department }, { "bumen", Glyph::Department }, { "orgchart", Glyph::Department },
    { "members", Glyph::Group }, { "qun", Glyph::Group }, { "colleague", Glyph::Group },
    { "groupchat", Glyph::GroupChat }, { "qunliao", Glyph::GroupChat },
    { "copy", Glyph::Copy }, { "duplicate", Glyph::Copy }, { "fuzhi", Glyph::Copy },
    { "setting", Glyph::Gear }, { "settings", Glyph::Gear }, { "gear", Glyph::Gear }, { "config", Glyph::Gear },
    { "option", Glyph::Gear }, { "options", Glyph::Gear }, { "preference", Glyph::Gear }, { "shezhi", Glyph::Gear },
    { "phone", Glyph::Phone }, { "tel", Glyph::Phone }, { "call", Glyph::Phone }, { "telephone", Glyph::Phone },
    { "mobile", Glyph::Phone }, { "dial", Glyph::Phone }, { "dianhua", Glyph::Phone },
    { "location", Glyph::Pin }, { "map", Glyph::Pin }, { "position", Glyph::Pin }, { "address", Glyph::Pin },
    { "gps", Glyph::Pin }, { "place", Glyph::Pin }, { "pin", Glyph::Pin }, { "loc", Glyph::Pin }, { "dingwei", Glyph::Pin },
    { "file", Glyph::Document }, { "files", Glyph::Document }, { "document", Glyph::Document },
    { "attachment", Glyph::Document }, { "attach", Glyph::Document }, { "wenjian", Glyph::Document },
    { "approval", Glyph::Approval }, { "approve", Glyph::Approval }, { "shenpi", Glyph::Approval },
    { "image", Glyph::Picture }, { "photo", Glyph::Picture }, { "photos", Glyph::Picture }, { "picture", Glyph::Picture },
    { "pic", Glyph::Picture }, { "album", Glyph::Picture }, { "gallery", Glyph::Picture }, { "tupian", Glyph::Picture },
    { "mic", Glyph::Mic }, { "voice", Glyph::Mic }, { "audio", Glyph::Mic }, { "record", Glyph::Mic },
    { "microphone", Glyph::Mic }, { "speak", Glyph::Mic }, { "yuyin", Glyph::Mic },
    { "video", Glyph::Video }, { "vchat", Glyph::Video }, { "movie", Glyph::Video }, { "shipin", Glyph::Video },
    { "bell", Glyph::Bell }, { "notify", Glyph::Bell }, { "notification", Glyph::Bell }, { "notice", Glyph::Bell },
    { "remind", Glyph::Bell }, { "reminder", Glyph::Bell }, { "alert", Glyph::Bell }, { "tongzhi", Glyph::Bell },
    { "calendar", Glyph::Calendar }, { "schedule", Glyph::Calendar }, { "date", Glyph::Calendar },
    { "event", Glyph::Calendar }, { "richeng", Glyph::Calendar },
    { "mail", Glyph::Mail }, { "email", Glyph::Mail }, { "envelope", Glyph::Mail }, { "inbox", Glyph::Mail },
    { "star", Glyph::Star }, { "favorite", Glyph::Star }, { "favourite", Glyph::Star }, { "collect", Glyph::Star },
    { "collection", Glyph::Star }, { "shoucang", Glyph::Star }, { "treasure", Glyph::Star },
    { "heart", Glyph::Heart }, { "like", Glyph::Heart }, { "love", Glyph::Heart }, { "praise", Glyph::Heart },
    { "zan", Glyph::Heart },
    { "home", Glyph::Home }, { "shouye", Glyph::Home },
    { "more", Glyph::More }, { "ellipsis", Glyph::More }, { "gengduo", Glyph::More },
    // One dot only: "dots" is the more menu's row of three.
    { "dot", Glyph::Dot },
    { "edit", Glyph::Pencil }, { "write", Glyph::Pencil }, { "pen", Glyph::Pencil }, { "pencil", Glyph::Pencil },
    { "compose", Glyph::Pencil }, { "modify", Glyph::Pencil }, { "bianji", Glyph::Pencil },
    { "share", Glyph::Share }, { "forward", Glyph::Share }, { "fenxiang", Glyph::Share },
    { "refresh", Glyph::Refresh }, { "reload", Glyph::Refresh }, { "sync", Glyph::Refresh }, { "retry", Glyph::Refresh },
    { "resend", Glyph::Refresh },
    { "download", Glyph::Download }, { "upload", Glyph::Upload },
    { "lock", Glyph::Lock }, { "password", Glyph::Lock }, { "pwd", Glyph::Lock }, { "secure", Glyph::Lock },
    { "clock", Glyph::Clock }, { "time", Glyph::Clock }, { "history", Glyph::Clock }, { "recent", Glyph::Clock },
    { "attendance", Glyph::Clock }, { "kaoqin", Glyph::Clock },
    { "trash", Glyph::Trash }, { "delete", Glyph::Trash }, { "del", Glyph::Trash }, { "remove", Glyph::Trash },
    { "task", Glyph::Checklist }, { "tasks", Glyph::Checklist }, { "todo", Glyph::Checklist },
    { "checklist", Glyph::Checklist }, { "renwu", Glyph::Checklist },
    { "announcement", Glyph::Megaphone }, { "announce", Glyph::Megaphone }, { "broadcast", Glyph::Megaphone },
    { "gonggao", Glyph::Megaphone },
    { "report", Glyph::Chart }, { "chart", Glyph::Chart }, { "statistics", Glyph::Chart }, { "stats", Glyph::Chart },
    { "stat", Glyph::Chart }, { "analysis", Glyph::Chart }, { "sales", Glyph::Chart }, { "huibao", Glyph::Chart },
    { "assistant", Glyph::Bulb }, { "helper", Glyph::Bulb }, { "idea", Glyph::Bulb }, { "bulb", Glyph::Bulb },
    { "tip", Glyph::Bulb }, { "tips", Glyph::Bulb },
    { "scan", Glyph::Scan }, { "qrcode", Glyph::Scan }, { "qr", Glyph::Scan }, { "saoyisao", Glyph::Scan },
    { "work", Glyph::Briefcase }, { "job", Glyph::Briefcase }, { "briefcase", Glyph::Briefcase },
    { "office", Glyph::Briefcase }, { "gongzuo", Glyph::Briefcase },
    { "app", Glyph::Grid }, { "apps", Glyph::Grid }, { "workbench", Glyph::Grid }, { "grid", Glyph::Grid },
    { "application", Glyph::Grid }, { "yingyong", Glyph::Grid },
    { "info", Glyph::Info }, { "about", Glyph::Info }, { "detail", Glyph::Info }, { "details", Glyph::Info },
    { "warning", Glyph::Warning }, { "warn", Glyph::Warning }, { "error", Glyph::Warning }, { "fail", Glyph::Warning },
    { "failed", Glyph::Warning }, { "failure", Glyph::Warning }, { "exclamation", Glyph::Warning },
    { "help", Glyph::Question }, { "question", Glyph::Question }, { "faq", Glyph::Question },
    { "keyboard", Glyph::Keyboard }, { "jianpan", Glyph::Keyboard },
    { "company", Glyph::Building }, { "organization", Glyph::Building }, { "organisation", Glyph::Building },
    { "org", Glyph::Building }, { "building", Glyph::Building }, { "enterprise", Glyph::Building },
    { "corp", Glyph::Building }, { "gongsi", Glyph::Building },
    { "eye", Glyph::Eye }, { "visible", Glyph::Eye }, { "preview", Glyph::Eye }, { "show", Glyph::Eye },
    { "smile", Glyph::Smiley }, { "smiley", Glyph::Smiley },
    { "speaker", Glyph::Speaker }, { "sound", Glyph::Speaker }, { "volume", Glyph::Speaker },
    { "laba", Glyph::Speaker },
    { "at", Glyph::At }, { "mention", Glyph::At },
    { "play", Glyph::Play }, { "bofang", Glyph::Play }, { "pause", Glyph::Pause }, { "zanting", Glyph::Pause },
};

// Words of no meaning for the picture: prefixes, states and sizes.
const std::set<std::string_view> kQuietWords = {
    "icon", "icons", "ic", "img", "btn", "button", "bt", "oa", "qz", "qrb", "kvd", "nor", "normal",
    "default", "n", "h", "s", "p", "hl", "sel", "pressed", "press", "highlighted", "highlight", "active",
    "on", "off", "white", "gray", "grey", "blue", "black", "red", "green", "orange", "small", "big", "large",
    "new", "the", "of", "and", "bg", "background", "image", "x", "tab", "tabbar", "nav", "navbar", "bar",
    "item", "dis", "disabled", "un", "no", "yes", "pill", "card", "dark", "stretchable",
};

// Marks of a pressed or chosen state, which turn a bare shape blue unless the name gives another
// colour. lookByWords looks for them in the last word only, apart from "selected" and
// "highlighted", which count anywhere.
const std::set<std::string_view> kSelectedWords = {
    "selected", "sel", "h", "s", "hl", "highlighted", "highlight", "press", "pressed", "active", "on",
    "focus", "focused", "checked", "current",
};
// Marks of an unchosen state. One of them anywhere among the words switches a radio shape off, so
// it is drawn as an empty grey ring instead of a disc with a tick.
const std::set<std::string_view> kEmptyWords = {
    "unselected", "unselect", "unchecked", "uncheck", "un", "no", "off", "normal", "nor", "empty", "n",
};
// One of these is enough to make the picture an emoji, ahead of the other styles. "smiley" is a
// shape word too, but this test comes first, so the line-drawn Smiley shape is reached through
// "smile".
const std::set<std::string_view> kEmojiWords = {
    "emoji", "emojis", "expression", "expressions", "emotion", "emoticon", "face", "faces", "smiley",
    "biaoqing", "emot",
};
// Words for a portrait. They put the shape on a coloured tile even without "icon" in the name,
// unless a bar or button word is present as well.
const std::set<std::string_view> kAvatarWords = {
    "man", "woman", "male", "female", "avatar", "head", "portrait", "touxiang",
};

// A kind of file, found by its word and drawn as a page in its colour with the label across it.
struct FileType {
    std::string_view word;
    // Empty for "photo": lookByWords gives that type the Picture shape, and paintIcon draws a
    // shape in place of a label.
    std::string_view label;
    Rgb colour;
};

// fileTypeOf returns the first entry that matches, so for a name holding two type words the order
// of this table decides, not the order of the words.
constexpr FileType kFileTypes[] = {
    { "doc", "DOC", rgb(0x2F6FD6) }, { "docx", "DOC", rgb(0x2F6FD6) }, { "word", "DOC", rgb(0x2F6FD6) },
    { "xls", "XLS", rgb(0x1E9E5A) }, { "xlsx", "XLS", rgb(0x1E9E5A) }, { "excel", "XLS", rgb(0x1E9E5A) },
    { "pdf", "PDF", rgb(0xD9433A) }, { "ppt", "PPT", rgb(0xE5782B) }, { "pptx", "PPT", rgb(0xE5782B) },
    { "zip", "ZIP", rgb(0x8A63C9) }, { "rar", "RAR", rgb(0x7A5230) }, { "txt", "TXT", rgb(0x7D8796) },
    { "rtf", "RTF", rgb(0x4F7CA8) }, { "pages", "PAGES", rgb(0xF0A030) }, { "numbers", "NUM", rgb(0x2FAF4E) },
    { "keynote", "KEY", rgb(0x3A8EE6) }, { "unknown", "?", rgb(0x9AA3B0) }, { "photo", "", rgb(0x2EA7C7) },
    { "mp3", "MP3", rgb(0xE04E8A) }, { "mp4", "MP4", rgb(0x5B5FD9) }, { "apk", "APK", rgb(0x7CB342) },
};

// Compares whole words, so "tabbar" does not count as "tab" and both have to be asked for where
// either will do. An empty list gives false.
bool has(const std::vector<std::string>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Goes through the words and looks each one up in the set, so the cost hardly grows with the size
// of the set. An empty list gives false.
bool hasAny(const std::vector<std::string>& words, const std::set<std::string_view>& set)
{
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return set.count(w) > 0; });
}

// Returns an entry of the static table, which the caller may keep but must not free, or null when
// the name does not say it is a file.
const FileType* fileTypeOf(const std::vector<std::string>& words)
{
    // "doc", "pdf_icon", or a name that says it is a file of a type: the
    // type alone is too loose ("photo" is a button as often as a file).
    if (words.empty())
        return nullptr;
    // The outer loop runs over the types, not the words: {"file", "pdf", "doc"} comes out as DOC,
    // because the doc entry stands before the pdf one.
    for (const auto& type : kFileTypes) {
        bool first = words.front() == type.word;
        // A type word may stand alone or with just "icon" or "file" after it: {"pdf"} and {"pdf",
        // "icon"} match, {"pdf", "viewer"} does not.
        bool alone = first && (words.size() == 1 || (words.size() == 2 && (words[1] == "icon" || words[1] == "file")));
        // With "file" somewhere in the name the type word may stand anywhere, as in {"my", "pdf",
        // "file"}. "photo" is held to a stricter rule and has to come first: {"photo", "old",
        // "file"} matches, {"my", "photo", "file"} does not.
        if (alone || (has(words, type.word) && has(words, "file") && type.word != "photo") || (first && has(words, "file")))
            return &type;
    }
    return nullptr;
}

// A face put together from its parts, for the emoji whose list line says
// what it shows ("expression_009 emoji sleep"): every emoji of the panel a
// face of its own.
enum class Eyes { Dots, Happy, Closed, Wink, Crosses, Hearts, Shades, Wide, RolledUp, Drowsy, Cross, Squint, Teary };
// Each value has its case in the mouth switch of drawComposedFace, which has no default: a value
// added here without a case leaves the face without a mouth.
enum class Mouth { Smile, Laugh, Flat, Frown, Small, Open, Tongue, Zipped, Wavy, Kiss, Smirk, Teeth, Drool };
// Red, Green, Grey and Skull are not drawn as an addition: they change the colour of the skin, and
// Skull also the rim and the dot eyes. The others are painted last, over eyes and mouth.
enum class Extra { None, Tears, Sweat, Blush, Sleep, Question, Red, Green, Stars, Finger, Bump, Hand, Puff, Skull, Grey };

// One face as a choice from the three sets of parts, found by its mood word and drawn by
// drawComposedFace.
struct ComposedFace {
    // Compared as a whole word in faceOf. In the table of ten mood faces it only tells the reader
    // which face it is, as those are reached by number.
    std::string_view mood;
    Eyes eyes;
    Mouth mouth;
    Extra extra;
};

// An entry's place is its number: "smile" is 100, "pout" 101, "pitiful" 154. Add new faces at the
// end to keep the numbers of the others, and keep the table to 100 entries at most, or its numbers
// would run into those of the objects at 200.
constexpr ComposedFace kComposedFaces[] = {
    { "smile", Eyes::Dots, Mouth::Smile, Extra::None },
    { "pout", Eyes::Dots, Mouth::Wavy, Extra::None },
    { "lust", Eyes::Hearts, Mouth::Smile, Extra::None },
    { "daze", Eyes::Wide, Mouth::Flat, Extra::None },
    { "proud", Eyes::Shades, Mouth::Smirk, Extra::None },
    { "tear", Eyes::Dots, Mouth::Frown, Extra::Tears },
    { "shy", Eyes::Happy, Mouth::Smile, Extra::Blush },
    { "zipped", Eyes::Dots, Mouth::Zipped, Extra::None },
    { "sleep", Eyes::Closed, Mouth::Small, Extra::Sleep },
    { "bawl", Eyes::Closed, Mouth::Open, Extra::Tears },
    { "awkward", Eyes::Dots, Mouth::Teeth, Extra::Sweat },
    { "rage", Eyes::Cross, Mouth::Frown, Extra::Red },
    { "tongue", Eyes::Wink, Mouth::Tongue, Extra::None },
    { "grin", Eyes::Happy, Mouth::Teeth, Extra::None },
    { "surprise", Eyes::Wide, Mouth::Open, Extra::None },
    { "sad", Eyes::Dots, Mouth::Frown, Extra::None },
    { "cool", Eyes::Shades, Mouth::Smile, Extra::None },
    { "coldsweat", Eyes::Wide, Mouth::Flat, Extra::Sweat },
    { "frantic", Eyes::Crosses, Mouth::Open, Extra::Red },
    { "vomit", Eyes::Closed, Mouth::Open, Extra::Green },
    { "snicker", Eyes::Squint, Mouth::Smile, Extra::Hand },
    { "happy", Eyes::Happy, Mouth::Laugh, Extra::None },
    { "eyeroll", Eyes::RolledUp, Mouth::Flat, Extra::None },
    { "haughty", Eyes::Drowsy, Mouth::Smirk, Extra::None },
    { "hungry", Eyes::Dots, Mouth::Drool, Extra::None },
    { "drowsy", Eyes::Drowsy, Mouth::Small, Extra::None },
    { "terror", Eyes::Wide, Mouth::Open, Extra::Grey },
    { "sweat", Eyes::Happy, Mouth::Smile, Extra::Sweat },
    { "silly", Eyes::Happy, Mouth::Laugh, Extra::Blush },
    { "relaxed", Eyes::Closed, Mouth::Smile, Extra::None },
    { "strive", Eyes::Cross, Mouth::Teeth, Extra::None },
    { "curse", Eyes::Cross, Mouth::Wavy, Extra::Red },
    { "question", Eyes::Dots, Mouth::Flat, Extra::Question },
    { "shush", Eyes::Dots, Mouth::Small, Extra::Finger },
    { "dizzy", Eyes::Crosses, Mouth::Wavy, Extra::Stars },
    { "crazy", Eyes::Crosses, Mouth::Tongue, Extra::None },
    { "unlucky", Eyes::Drowsy, Mouth::Frown, Extra::Grey },
    { "skull", Eyes::Dots, Mouth::Teeth, Extra::Skull },
    { "knocked", Eyes::Crosses, Mouth::Frown, Extra::Bump },
    { "bye", Eyes::Happy, Mouth::Smile, Extra::Hand },
    { "wipe", Eyes::Closed, Mouth::Flat, Extra::Sweat },
    { "nosepick", Eyes::Drowsy, Mouth::Flat, Extra::Finger },
    { "clap", Eyes::Happy, Mouth::Open, Extra::Hand },
    { "embarrassed", Eyes::Closed, Mouth::Teeth, Extra::Blush },
    { "smirk", Eyes::Squint, Mouth::Smirk, Extra::None },
    { "humphleft", Eyes::Cross, Mouth::Small, Extra::Puff },
    { "humphright", Eyes::Squint, Mouth::Small, Extra::Puff },
    { "yawn", Eyes::Drowsy, Mouth::Open, Extra::None },
    { "disdain", Eyes::RolledUp, Mouth::Smirk, Extra::None },
    { "wronged", Eyes::Teary, Mouth::Wavy, Extra::None },
    { "weepy", Eyes::Teary, Mouth::Frown, Extra::Tears },
    { "sly", Eyes::Squint, Mouth::Teeth, Extra::None },
    { "kiss", Eyes::Wink, Mouth::Kiss, Extra::Blush },
    { "scared", Eyes::Wide, Mouth::Small, Extra::Sweat },
    { "pitiful", Eyes::Teary, Mouth::Small, Extra::None },
};

// Composed faces are numbered from here, after the faces of old.
constexpr int kComposedFaceBase = 100;

// The emoji that show a thing rather than a face ("expression_057 emoji
// watermelon"), each drawn as what it is.
enum class EmojiObject {
    // The order here is free, because a face number is the place in kEmojiObjects and not the
    // value of the enumerator. A new object needs an entry there and a case in drawEmojiObject.
    Cleaver, Watermelon, Beer, Basketball, PingPong, Coffee, Rice, Pig, Rose, Wilted, Lips, Heart,
    Heartbreak, Cake, Lightning, Bomb, Dagger, Football, Ladybug, Poop, Moon, Sun, Gift, Hug,
    ThumbsUp, ThumbsDown, Handshake, Victory, FistPalm, Beckon, Fist, Pinky, LoveYou, No, Ok,
};

// Links a word of an emoji's name to the thing drawn for it.
struct NamedObject {
    std::string_view word;
    EmojiObject object;
};

// Places in this table become face numbers from kObjectBase on: "cleaver" is 200, "watermelon"
// 201, "ok" 234. Words are compared whole, so "heartbreak" is not taken for "heart" although that
// entry comes first.
constexpr NamedObject kEmojiObjects[] = {
    { "cleaver", EmojiObject::Cleaver }, { "watermelon", EmojiObject::Watermelon }, { "beer", EmojiObject::Beer },
    { "basketball", EmojiObject::Basketball }, { "pingpong", EmojiObject::PingPong }, { "coffee", EmojiObject::Coffee },
    { "rice", EmojiObject::Rice }, { "pig", EmojiObject::Pig }, { "rose", EmojiObject::Rose },
    { "wilted", EmojiObject::Wilted }, { "lips", EmojiObject::Lips }, { "heart", EmojiObject::Heart },
    { "heartbreak", EmojiObject::Heartbreak }, { "cake", EmojiObject::Cake }, { "lightning", EmojiObject::Lightning },
    { "bomb", EmojiObject::Bomb }, { "dagger", EmojiObject::Dagger }, { "football", EmojiObject::Football },
    { "ladybug", EmojiObject::Ladybug }, { "poop", EmojiObject::Poop }, { "moon", EmojiObject::Moon },
    { "sun", EmojiObject::Sun }, { "gift", EmojiObject::Gift }, { "hug", EmojiObject::Hug },
    { "thumbsup", EmojiObject::ThumbsUp }, { "thumbsdown", EmojiObject::ThumbsDown },
    { "handshake", EmojiObject::Handshake }, { "victory", EmojiObject::Victory }, { "fistpalm", EmojiObject::FistPalm },
    { "beckon", EmojiObject::Beckon }, { "fist", EmojiObject::Fist }, { "pinky", EmojiObject::Pinky },
    { "loveyou", EmojiObject::LoveYou }, { "no", EmojiObject::No }, { "ok", EmojiObject::Ok },
};

// Objects are numbered from here, after the composed faces.
constexpr int kObjectBase = 200;

// Turns an emoji's name into the number that drawFace understands: 200 and up for an object, 100
// and up for a composed face, 0 to 9 for one of the mood faces. The tests run from the most
// telling to the least, and there is a result for any name.
int faceOf(const std::string& name, const std::vector<std::string>& words)
{
    // Objects go before faces, so a name with both kinds of word shows the thing: {"smile",
    // "heart"} gives the heart, 211.
    for (std::size_t i = 0; i < std::size(kEmojiObjects); ++i)
        if (std::find(words.begin(), words.end(), kEmojiObjects[i].word) != words.end())
            return kObjectBase + int(i);
    // Whole words only. A mood buried in a longer word, such as "bigsmile", falls through to the
    // search in the name further down.
    for (std::size_t i = 0; i < std::size(kComposedFaces); ++i)
        if (std::find(words.begin(), words.end(), kComposedFaces[i].mood) != words.end())
            return kComposedFaceBase + int(i);
    // Chinese emoji names say their face; numbered and other ones get one
    // of the faces by their name, so neighbours differ.
    struct Mood {
        std::string_view text;
        // A place in kMoodFaces, 0 to 9, so the order of that table must stay in step with these
        // numbers.
        int face;
    };
    // The first text found wins, so a longer text must stand before one it contains: "微笑" (0)
    // holds "笑" (1), and the other way round every gentle smile would come out as the laugh.
    static constexpr Mood moods[] = {
        { "微笑", 0 }, { "笑", 1 }, { "呲牙", 1 }, { "眨眼", 2 }, { "惊", 3 }, { "难过", 4 }, { "伤心", 4 },
        { "哭", 5 }, { "泪", 5 }, { "怒", 6 }, { "生气", 6 }, { "酷", 7 }, { "调皮", 8 }, { "吐舌", 8 },
        { "色", 9 }, { "爱", 9 }, { "smile", 0 }, { "laugh", 1 }, { "grin", 1 }, { "wink", 2 },
        { "surprise", 3 }, { "sad", 4 }, { "cry", 5 }, { "angry", 6 }, { "cool", 7 }, { "tongue", 8 },
    };
    // Searches the name itself and not its words, byte by byte. That works for Chinese because in
    // UTF-8 one character's bytes cannot be mistaken for the middle of another's.
    for (const auto& mood : moods)
        if (name.find(mood.text) != std::string::npos)
            return mood.face;
    // Stays at -1 while no word starts with a digit, which keeps "no number" apart from the number
    // 0.
    int number = -1;
    // Later words overwrite earlier ones, so the last number in the name counts. isdigit needs the
    // cast: a byte of a Chinese word may be negative as a plain char, which the function does not
    // allow.
    for (const auto& word : words)
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
            number = std::atoi(word.c_str());
    // The last digit picks the face: 12 gives face 2, the wink, and 13 gives face 3. Neighbours in
    // a numbered set differ, while 12 and 22 look the same.
    if (number >= 0)
        return number % 10;
    // A Latin name with no mood ("chat_face") smiles; other names (Chinese
    // ones the table lacks) differ by name.
    const bool latin = std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // stableHash and not std::hash, so that a name keeps its face from one run and one platform to
    // the next.
    return latin ? 0 : static_cast<int>(stableHash(name) % 10);
}

// The label of a shape-less name: its last meaningful word, or its first
// characters when it is not Latin; "Q" when nothing is left.
std::string labelOf(const std::vector<std::string>& words, bool roomy)
{
    // Gathers what remains without prefixes, states and sizes: {"btn", "login", "blue"} leaves
    // "login", which becomes the label "Login".
    std::vector<std::string> meaningful;
    for (const auto& word : words)
        if (!kQuietWords.count(word))
            meaningful.push_back(word);
    // A name made of quiet words alone falls back to all of them, so {"btn", "blue"} is still
    // labelled "Blue".
    if (meaningful.empty())
        meaningful = words;
    if (meaningful.empty())
        return "Q";
    std::string label;
    // A roomy picture shows up to three words, any other just one. {"add", "new", "contact"} loses
    // "new" and gives "Add contact" where there is room, "Contact" where there is not.
    size_t take = roomy ? std::min<size_t>(3, meaningful.size()) : 1;
    // Counts from the end but walks forwards, so the last words are taken and still read in the
    // order of the name.
    for (size_t i = meaningful.size() - take; i < meaningful.size(); ++i) {
        if (!label.empty())
            label += ' ';
        label += meaningful[i];
    }
    // Capitalises the first letter by hand, which touches a to z alone: the bytes of a Chinese
    // character lie above that range and pass unchanged, and no locale has a say.
    if (label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

// Shapes with a meaning of their own keep one colour wherever they appear, so a group is teal on a
// tile and a calendar red. The rest take a colour by name, so that tiles side by side tend to
// differ while each stays the same over time.
Rgb tileColourOf(Glyph glyph, const std::string& name)
{
    switch (glyph) {
    case Glyph::Person: return kAvatarBlue;
    case Glyph::Group: return kTeal;
    case Glyph::GroupChat: return kTeal;
    case Glyph::Department: return kOrange;
    case Glyph::Chart: return kOrange;
    case Glyph::Approval: return kSkyBlue;
    case Glyph::Megaphone: return kRed;
    case Glyph::Checklist: return kGreen;
    case Glyph::Bulb: return kPurple;
    case Glyph::Calendar: return kRed;
    case Glyph::Building: return rgb(0x4A7BD0);
    case Glyph::Bubble: return kSkyBlue;
    default: return kTileColours[stableHash(name) % std::size(kTileColours)];
    }
}

// --- Drawing, in a unit square ---

void strokeRound(cairo_t* cr, double width = 0.09)
{
    // The width is measured in the units in force when the line is stroked: inside a scaled unit
    // square 0.09 is 9% of the side. Stroking uses up the path, so a caller that wants to fill the
    // same outline too must build it again or fill it first with cairo_fill_preserve.
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Adds the outline to the path without painting it, so callers can gather several boxes and fill
// them at once. The corner arcs run clockwise from the top right, and cairo joins them with the
// straight sides by itself.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Arcs wider than half a side would cross each other. Held to half the shorter side, a large
    // radius gives a clean capsule: the 0.28 wide microphone with radius 0.14 ends in two half
    // circles.
    r = std::min({ r, w / 2, h / 2 });
    // Without a new sub-path cairo would draw a line from wherever the path last ended to the
    // first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// A closed outline through the points, as the current path.
void polygonPath(cairo_t* cr, std::initializer_list<std::pair<double, double>> points)
{
    bool first = true;
    for (const auto& [x, y] : points) {
        if (first)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
        first = false;
    }
    // Nothing is painted here and an existing path is kept: the points are added as a further
    // outline, and the caller fills or strokes.
    cairo_close_path(cr);
}

// A closed outline through the points, filled.
void fillPolygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points)
{
    polygonPath(cr, points);
    cairo_fill(cr);
}

// A rounded speech bubble, filled, with its tail: three points.
void speechBubble(cairo_t* cr, double x, double y, double w, double h, double r, std::array<double, 6> tail)
{
    // Body and tail are filled one after the other. In a single path an overlap wound the opposite
    // way would cancel out under cairo's winding rule and leave a gap where the tail meets the
    // bubble.
    roundedRect(cr, x, y, w, h, r);
    cairo_fill(cr);
    cairo_move_to(cr, tail[0], tail[1]);
    cairo_line_to(cr, tail[2], tail[3]);
    cairo_line_to(cr, tail[4], tail[5]);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Adds a full circle as its own sub-path and paints nothing. Thanks to that, several circles can
// be collected and then filled or cut out with one call, as the dots of the bubble are.
void circle(cairo_t* cr, double x, double y, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

// Sets the source for all that follows until it is changed or a cairo_restore brings back the
// older one. Paths are not tied to a colour: what counts is the source at the moment of filling or
// stroking.
void setColour(cairo_t* cr, Rgb c, double alpha = 1)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Cuts the current path out of what is drawn so far (holes in filled shapes).
void cutOut(cairo_t* cr)
{
    // Clearing makes the pixels transparent right through the surface, whatever was painted there
    // before. Where a hole should show the ground instead, the shape is drawn in a group of its
    // own and laid over the ground afterwards. The save and restore keep the operator from staying
    // on clear for the next shape.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Head and shoulders around the middle line cx, hanging from top and scaled by size. It paints
// with the source and operator in force, so GroupChat can call it while clearing to punch people
// out of a bubble.
void personShape(cairo_t* cr, double cx, double top, double size)
{
    circle(cr, cx, top + size * 0.22, size * 0.19);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    // Height of the curve's control points, not of the shoulders. A curve of this kind goes three
    // quarters of the way to them, so the shoulders peak at 0.605 of the size, clear of the head,
    // which ends at 0.41.
    double shoulders = top + size * 0.5;
    cairo_move_to(cr, cx - size * 0.36, top + size * 0.92);
    cairo_curve_to(cr, cx - size * 0.36, shoulders, cx + size * 0.36, shoulders, cx + size * 0.36, top + size * 0.92);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Adds a page with its top right corner cut off by fold, without painting it: the Document shape
// strokes it, while paintIcon fills it and lays a folded corner into the page.
void pageOutline(cairo_t* cr, double x, double y, double w, double h, double fold)
{
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w, y + fold);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
}

// Despite its name it just adds the tick to the path, in a square of side s at x, y. The caller
// chooses the ink and strokes it.
void drawCheckMark(cairo_t* cr, double x, double y, double s)
{
    cairo_move_to(cr, x + 0.22 * s, y + 0.52 * s);
    cairo_line_to(cr, x + 0.42 * s, y + 0.72 * s);
    cairo_line_to(cr, x + 0.78 * s, y + 0.32 * s);
}

// One shape, filling the unit square with its ink (set by the caller).
void drawGlyph(cairo_t* cr, const IconLook& look)
{
    // Callers must hand over a context without a leftover path, since some shapes begin with an
    // arc or a line that would be joined to it. They should also wrap the call in a save and
    // restore: chevron, arrow, pencil and speaker leave the axes turned or mirrored, and radio,
    // play and pause leave the ink white.
    switch (look.glyph) {
    case Glyph::None:
        break;
    case Glyph::Chevron:
    case Glyph::Arrow: {
        // Moves the centre to the origin, turns, and moves it back, so the shape spins on the
        // spot. It is drawn pointing right: a direction of 1 turns it 90 degrees clockwise, to
        // point down.
        cairo_translate(cr, 0.5, 0.5);
        cairo_rotate(cr, look.direction * kPi / 2);
        cairo_translate(cr, -0.5, -0.5);
        if (look.glyph == Glyph::Chevron) {
            // Drawn for direction 0, with the point on the right at 0.68.
            cairo_move_to(cr, 0.36, 0.16);
            cairo_line_to(cr, 0.68, 0.5);
            cairo_line_to(cr, 0.36, 0.84);
            strokeRound(cr, 0.11);
        } else {
            cairo_move_to(cr, 0.14, 0.5);
            cairo_line_to(cr, 0.84, 0.5);
            cairo_move_to(cr, 0.56, 0.22);
            cairo_line_to(cr, 0.84, 0.5);
            cairo_line_to(cr, 0.56, 0.78);
            strokeRound(cr, 0.1);
        }
        break;
    }
    case Glyph::Plus:
        cairo_move_to(cr, 0.5, 0.14);
        cairo_line_to(cr, 0.5, 0.86);
        cairo_move_to(cr, 0.14, 0.5);
        cairo_line_to(cr, 0.86, 0.5);
        strokeRound(cr, 0.1);
        break;
    case Glyph::Cross:
        cairo_move_to(cr, 0.2, 0.2);
        cairo_line_to(cr, 0.8, 0.8);
        cairo_move_to(cr, 0.8, 0.2);
        cairo_line_to(cr, 0.2, 0.8);
        strokeRound(cr, 0.1);
        break;
    case Glyph::Check:
        cairo_move_to(cr, 0.12, 0.52);
        cairo_line_to(cr, 0.4, 0.78);
        cairo_line_to(cr, 0.88, 0.24);
        strokeRound(cr, 0.11);
        break;
    case Glyph::Radio:
        // Chosen is a full disc with a tick on it, not chosen a thin ring.
        if (look.on) {
            circle(cr, 0.5, 0.5, 0.44);
            cairo_fill(cr);
            // The tick waits in the path while the source changes, and becomes white because the
            // source is read at the stroke. The disc was filled already and keeps the ink of the
            // caller.
            drawCheckMark(cr, 0.0, 0.0, 1.0);
            cairo_set_source_rgb(cr, 1, 1, 1);
            strokeRound(cr, 0.09);
        } else {
            circle(cr, 0.5, 0.5, 0.42);
            strokeRound(cr, 0.06);
        }
        break;
    case Glyph::Search:
        // One stroke draws lens and handle. The handle starts at 0.63 on the diagonal, just where
        // the ring passes: 0.43 plus 0.27 times 0.707 is 0.62.
        circle(cr, 0.43, 0.43, 0.27);
        cairo_move_to(cr, 0.63, 0.63);
        cairo_line_to(cr, 0.86, 0.86);
        strokeRound(cr, 0.1);
        break;
    case Glyph::Camera:
        // Body and viewfinder hump share an edge at 0.28 and go into one fill, so no seam shows
        // between them.
        roundedRect(cr, 0.08, 0.28, 0.84, 0.58, 0.1);
        cairo_move_to(cr, 0.34, 0.28);
        cairo_line_to(cr, 0.4, 0.16);
        cairo_line_to(cr, 0.6, 0.16);
        cairo_line_to(cr, 0.66, 0.28);
        cairo_close_path(cr);
        cairo_fill(cr);
        // First a hole of 0.19, then a disc of 0.11 within it, which leaves an empty ring 0.08
        // wide around the lens. The order matters, as the hole would wipe out a disc drawn before
        // it.
        circle(cr, 0.5, 0.57, 0.19);
        cutOut(cr);
        circle(cr, 0.5, 0.57, 0.11);
        cairo_fill(cr);
        break;
    case Glyph::Bubble:
        speechBubble(cr, 0.08, 0.14, 0.84, 0.58, 0.18, { 0.26, 0.66, 0.2, 0.9, 0.48, 0.7 });
        // The three dots are gathered in one path and cleared together once the bubble stands.
        for (double x : { 0.3, 0.5, 0.7 })
            circle(cr, x, 0.43, 0.06);
        cutOut(cr);
        break;
    case Glyph::Person:
        personShape(cr, 0.5, 0.06, 0.9);
        break;
    case Glyph::Group:
        // The group holds the person at the back so it can be laid down at 60% strength whatever
        // the ink is. Popping it makes the group itself the source, and the outer restore is what
        // brings the caller's ink back for the person in front.
        cairo_save(cr);
        cairo_push_group(cr);
        personShape(cr, 0.66, 0.1, 0.68);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.6);
        cairo_restore(cr);
        personShape(cr, 0.38, 0.16, 0.8);
        break;
    case Glyph::Gear: {
        const int teeth = 8;
        // Sixteen arcs of 22.5 degrees take turns between radius 0.44, a tooth, and 0.33, a gap.
        // cairo links the end of one arc to the start of the next with a straight line, and those
        // lines are the flanks of the teeth.
        for (int i = 0; i < teeth * 2; ++i) {
            double a0 = (i - 0.5) * kPi / teeth, a1 = (i + 0.5) * kPi / teeth;
            double r = i % 2 ? 0.33 : 0.44;
            cairo_arc(cr, 0.5, 0.5, r, a0, a1);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        circle(cr, 0.5, 0.5, 0.14);
        cutOut(cr);
        break;
    }
    case Glyph::Phone: {
        // A handset: a curved grip from the ear piece (top left) to the
        // mouth piece (bottom right), bulging towards the bottom left.
        const double cx = 0.8, cy = 0.2, r = 0.58;
        // The grip runs from about 101 to 169 degrees around a centre near the top right, so its
        // bulge faces the bottom left.
        cairo_arc(cr, cx, cy, r, kPi * 0.56, kPi * 0.94);
        strokeRound(cr, 0.15);
        // Each end piece is a box along the radius at its end of the grip. In the turned frame it
        // spans 0.38 to 0.66 from the centre while the grip lies at 0.58, so it sticks out mostly
        // towards the inside, as on a handset.
        for (double a : { kPi * 0.53, kPi * 0.97 }) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_rotate(cr, a);
            roundedRect(cr, r - 0.2, -0.11, 0.28, 0.22, 0.07);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        break;
    }
    case Glyph::Pin:
        // Starts at the tip, rises on the left, goes over the top with half a circle and comes
        // back down as the mirror image. The hole is cut around the same centre as that half
        // circle, which keeps the ring even.
        cairo_move_to(cr, 0.5, 0.94);
        cairo_curve_to(cr, 0.38, 0.74, 0.18, 0.6, 0.18, 0.38);
        cairo_arc(cr, 0.5, 0.38, 0.32, kPi, 2 * kPi);
        cairo_curve_to(cr, 0.82, 0.6, 0.62, 0.74, 0.5, 0.94);
        cairo_close_path(cr);
        cairo_fill(cr);
        circle(cr, 0.5, 0.38, 0.12);
        cutOut(cr);
        break;
    case Glyph::Document:
    case Glyph::Approval:
        // Both are a page with a cut corner. A document gets three lines of text, an approval a
        // tick in the lower part of the page.
        pageOutline(cr, 0.18, 0.08, 0.64, 0.84, 0.2);
        strokeRound(cr, 0.08);
        if (look.glyph == Glyph::Document) {
            for (double y : { 0.42, 0.58, 0.74 }) {
                cairo_move_to(cr, 0.32, y);
                cairo_line_to(cr, 0.68, y);
            }
            strokeRound(cr, 0.07);
        } else {
            drawCheckMark(cr, 0.2, 0.3, 0.6);
            strokeRound(cr, 0.09);
        }
        break;
    case Glyph::Picture:
        // Frame, hills and sun are painted one by one without any clearing, so this shape can be
        // drawn straight onto a ground, as the placeholder does.
        roundedRect(cr, 0.08, 0.16, 0.84, 0.68, 0.08);
        strokeRound(cr, 0.08);
        fillPolygon(cr, { { 0.16, 0.76 }, { 0.4, 0.46 }, { 0.56, 0.64 }, { 0.66, 0.54 }, { 0.84, 0.76 } });
        circle(cr, 0.67, 0.34, 0.08);
        cairo_fill(cr);
        break;
    case Glyph::Speaker: {
        // Maps x to 1 - x, which turns the whole speaker around, waves included. Other directions
        // leave it facing right.
        if (look.direction == 2) {
            cairo_translate(cr, 1, 0);
            cairo_scale(cr, -1, 1);
        }
        fillPolygon(cr, { { 0.08, 0.38 }, { 0.24, 0.38 }, { 0.44, 0.2 }, { 0.44, 0.8 }, { 0.24, 0.62 }, { 0.08, 0.62 } });
        // The clamp gives at least one wave and at most three, whatever number the look carries.
        // The radii are 0.26, 0.40 and 0.54, so the widest ends at x = 0.98, still inside the
        // square.
        for (int wave = 1; wave <= std::clamp(look.variant, 1, 3); ++wave) {
            const double r = 0.12 + 0.14 * wave;
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0.44, 0.5, r, -kPi / 4, kPi / 4);
            strokeRound(cr, 0.08);
        }
        break;
    }
    case Glyph::Mic:
        roundedRect(cr, 0.36, 0.06, 0.28, 0.52, 0.14);
        cairo_fill(cr);
        // From 0 to kPi the arc passes below, since y points down, and forms the cradle under the
        // capsule. Its lowest point, 0.42 + 0.26 = 0.68, is where the stem begins.
        cairo_arc(cr, 0.5, 0.42, 0.26, 0, kPi);
        cairo_move_to(cr, 0.5, 0.68);
        cairo_line_to(cr, 0.5, 0.88);
        cairo_move_to(cr, 0.34, 0.9);
        cairo_line_to(cr, 0.66, 0.9);
        strokeRound(cr, 0.08);
        break;
    case Glyph::Video:
        roundedRect(cr, 0.06, 0.26, 0.6, 0.48, 0.1);
        cairo_fill(cr);
        cairo_move_to(cr, 0.7, 0.44);
        cairo_line_to(cr, 0.94, 0.28);
        cairo_line_to(cr, 0.94, 0.72);
        cairo_line_to(cr, 0.7, 0.56);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Bell:
        // The bell's body runs from rim to rim over the top as three curves, the right side
        // mirroring the left. The clapper below and the knob above are added as two circles.
        cairo_move_to(cr, 0.14, 0.76);
        cairo_curve_to(cr, 0.26, 0.64, 0.24, 0.5, 0.26, 0.38);
        cairo_curve_to(cr, 0.3, 0.14, 0.7, 0.14, 0.74, 0.38);
        cairo_curve_to(cr, 0.76, 0.5, 0.74, 0.64, 0.86, 0.76);
        cairo_close_path(cr);
        cairo_fill(cr);
        circle(cr, 0.5, 0.86, 0.09);
        circle(cr, 0.5, 0.12, 0.06);
        cairo_fill(cr);
        break;
    case Glyph::Calendar:
        // The band is filled over the upper part of the stroked frame. The two binding rings start
        // at 0.08, above the frame, so they can be seen although they share its ink.
        roundedRect(cr, 0.1, 0.16, 0.8, 0.74, 0.1);
        strokeRound(cr, 0.08);
        cairo_rectangle(cr, 0.1, 0.16, 0.8, 0.2);
        cairo_fill(cr);
        cairo_move_to(cr, 0.32, 0.08);
        cairo_line_to(cr, 0.32, 0.22);
        cairo_move_to(cr, 0.68, 0.08);
        cairo_line_to(cr, 0.68, 0.22);
        strokeRound(cr, 0.08);
        // Two rows of three days, each a box 0.12 by 0.1 around its centre, filled together.
        for (double y : { 0.52, 0.72 })
            for (double x : { 0.3, 0.5, 0.7 })
                cairo_rectangle(cr, x - 0.06, y - 0.05, 0.12, 0.1);
        cairo_fill(cr);
        break;
    case Glyph::Mail:
        roundedRect(cr, 0.08, 0.2, 0.84, 0.6, 0.08);
        strokeRound(cr, 0.08);
        cairo_move_to(cr, 0.12, 0.26);
        cairo_line_to(cr, 0.5, 0.54);
        cairo_line_to(cr, 0.88, 0.26);
        strokeRound(cr, 0.08);
        break;
    case Glyph::Star:
        // Ten points 36 degrees apart, from the top, alternate between the radii 0.45 and 0.19.
        // The first line starts the outline because the path is empty. The centre lies at 0.54,
        // not 0.5: the tips reach 0.45 up but only 0.36 down, so the star spans about 0.09 to
        // 0.90.
        for (int i = 0; i < 10; ++i) {
            double a = -kPi / 2 + i * kPi / 5;
            double r = i % 2 ? 0.19 : 0.45;
            cairo_line_to(cr, 0.5 + r * std::cos(a), 0.54 + r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Heart:
        // Filled in one go with the source in force and without clearing, which lets the heart
        // eyes and the heart emoji reuse it on top of other paint.
        cairo_move_to(cr, 0.5, 0.88);
        cairo_curve_to(cr, 0.1, 0.6, 0.02, 0.36, 0.16, 0.22);
        cairo_curve_to(cr, 0.3, 0.08, 0.46, 0.14, 0.5, 0.3);
        cairo_curve_to(cr, 0.54, 0.14, 0.7, 0.08, 0.84, 0.22);
        cairo_curve_to(cr, 0.98, 0.36, 0.9, 0.6, 0.5, 0.88);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Home:
        // Roof and walls are one outline, with eaves that overhang the walls by 0.12 on each side.
        // The door is cut out afterwards.
        cairo_move_to(cr, 0.5, 0.1);
        cairo_line_to(cr, 0.92, 0.48);
        cairo_line_to(cr, 0.8, 0.48);
        cairo_line_to(cr, 0.8, 0.9);
        cairo_line_to(cr, 0.2, 0.9);
        cairo_line_to(cr, 0.2, 0.48);
        cairo_line_to(cr, 0.08, 0.48);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_rectangle(cr, 0.42, 0.64, 0.16, 0.26);
        cutOut(cr);
        break;
    case Glyph::More:
        for (double x : { 0.2, 0.5, 0.8 })
            circle(cr, x, 0.5, 0.09);
        cairo_fill(cr);
        break;
    case Glyph::Pencil:
        // Drawn upright with the tip down and then turned 45 degrees clockwise about the centre,
        // which takes the tip from (0.5, 0.96) to about (0.17, 0.83), the lower left. The strip
        // from 0.68 to 0.72 stays bare and parts shaft from tip.
        cairo_translate(cr, 0.5, 0.5);
        cairo_rotate(cr, kPi / 4);
        cairo_translate(cr, -0.5, -0.5);
        cairo_rectangle(cr, 0.38, 0.02, 0.24, 0.66);
        cairo_fill(cr);
        cairo_move_to(cr, 0.38, 0.72);
        cairo_line_to(cr, 0.62, 0.72);
        cairo_line_to(cr, 0.5, 0.96);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Share:
        // A box open at the top, and an arrow rising out of it, all in a single stroke so the
        // lines have one thickness.
        cairo_move_to(cr, 0.32, 0.38);
        cairo_line_to(cr, 0.16, 0.38);
        cairo_line_to(cr, 0.16, 0.9);
        cairo_line_to(cr, 0.84, 0.9);
        cairo_line_to(cr, 0.84, 0.38);
        cairo_line_to(cr, 0.68, 0.38);
        cairo_move_to(cr, 0.5, 0.62);
        cairo_line_to(cr, 0.5, 0.08);
        cairo_move_to(cr, 0.32, 0.24);
        cairo_line_to(cr, 0.5, 0.08);
        cairo_line_to(cr, 0.68, 0.24);
        strokeRound(cr, 0.08);
        break;
    case Glyph::Refresh:
        // The ring goes clockwise from -54 to 270 degrees and stops at the top, at (0.5, 0.18).
        // The head starts there and points right, the way the ring was travelling, and the open 36
        // degrees after it give it room.
        cairo_arc(cr, 0.5, 0.5, 0.32, -kPi * 0.3, kPi * 1.5);
        strokeRound(cr, 0.1);
        cairo_move_to(cr, 0.5, 0.02);
        cairo_line_to(cr, 0.7, 0.18);
        cairo_line_to(cr, 0.5, 0.34);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Download:
    case Glyph::Upload: {
        // Shaft and tray are the same for both. Only the head changes ends: its tip lies at 0.64
        // for a download and at 0.1 for an upload.
        bool down = look.glyph == Glyph::Download;
        cairo_move_to(cr, 0.5, 0.1);
        cairo_line_to(cr, 0.5, 0.64);
        cairo_move_to(cr, 0.3, down ? 0.44 : 0.3);
        cairo_line_to(cr, 0.5, down ? 0.64 : 0.1);
        cairo_line_to(cr, 0.7, down ? 0.44 : 0.3);
        cairo_move_to(cr, 0.14, 0.7);
        cairo_line_to(cr, 0.14, 0.88);
        cairo_line_to(cr, 0.86, 0.88);
        cairo_line_to(cr, 0.86, 0.7);
        strokeRound(cr, 0.09);
        break;
    }
    case Glyph::Lock:
        // The shackle is the upper half of a circle with short legs to 0.46. The body begins at
        // 0.44 and is filled afterwards, so it hides the round ends of the legs.
        cairo_arc(cr, 0.5, 0.4, 0.2, kPi, 2 * kPi);
        cairo_line_to(cr, 0.7, 0.46);
        cairo_move_to(cr, 0.3, 0.4);
        cairo_line_to(cr, 0.3, 0.46);
        strokeRound(cr, 0.09);
        roundedRect(cr, 0.16, 0.44, 0.68, 0.48, 0.08);
        cairo_fill(cr);
        circle(cr, 0.5, 0.64, 0.07);
        cutOut(cr);
        break;
    case Glyph::Clock:
        circle(cr, 0.5, 0.5, 0.4);
        cairo_move_to(cr, 0.5, 0.26);
        cairo_line_to(cr, 0.5, 0.5);
        cairo_line_to(cr, 0.68, 0.6);
        strokeRound(cr, 0.09);
        break;
    case Glyph::Trash:
        // Lid and handle are stroked, the can below is filled, and a strip is left between them so
        // the lid reads as a separate part.
        cairo_move_to(cr, 0.12, 0.24);
        cairo_line_to(cr, 0.88, 0.24);
        cairo_move_to(cr, 0.38, 0.24);
        cairo_line_to(cr, 0.38, 0.1);
        cairo_line_to(cr, 0.62, 0.1);
        cairo_line_to(cr, 0.62, 0.24);
        strokeRound(cr, 0.08);
        cairo_move_to(cr, 0.2, 0.32);
        cairo_line_to(cr, 0.26, 0.92);
        cairo_line_to(cr, 0.74, 0.92);
        cairo_line_to(cr, 0.8, 0.32);
        cairo_close_path(cr);
        cairo_fill(cr);
        // cutOut fills, but the ribs are open lines and have to be stroked. The clear operator is
        // therefore set by hand around the stroke, and restored so the next shape paints again.
        for (double x : { 0.4, 0.6 }) {
            cairo_move_to(cr, x, 0.44);
            cairo_line_to(cr, x, 0.8);
        }
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        strokeRound(cr, 0.06);
        cairo_restore(cr);
        break;
    case Glyph::Checklist:
        roundedRect(cr, 0.14, 0.08, 0.72, 0.86, 0.08);
        strokeRound(cr, 0.08);
        // Three rows, each with a small tick and a line beside it, collected in one path and
        // stroked together.
        for (double y : { 0.32, 0.52, 0.72 }) {
            cairo_move_to(cr, 0.28, y);
            cairo_line_to(cr, 0.34, y + 0.05);
            cairo_line_to(cr, 0.42, y - 0.05);
            cairo_move_to(cr, 0.52, y);
            cairo_line_to(cr, 0.74, y);
        }
        strokeRound(cr, 0.06);
        break;
    case Glyph::Megaphone:
        cairo_move_to(cr, 0.1, 0.38);
        cairo_line_to(cr, 0.34, 0.38);
        cairo_line_to(cr, 0.8, 0.12);
        cairo_line_to(cr, 0.8, 0.84);
        cairo_line_to(cr, 0.34, 0.6);
        cairo_line_to(cr, 0.1, 0.6);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_move_to(cr, 0.24, 0.62);
        cairo_line_to(cr, 0.32, 0.88);
        strokeRound(cr, 0.1);
        break;
    case Glyph::Chart:
        cairo_move_to(cr, 0.1, 0.08);
        cairo_line_to(cr, 0.1, 0.9);
        cairo_line_to(cr, 0.92, 0.9);
        strokeRound(cr, 0.07);
        // The bars differ in top and height but each ends at 0.82, just above the axis: 0.52 +
        // 0.3, 0.3 + 0.52 and 0.42 + 0.4.
        cairo_rectangle(cr, 0.24, 0.52, 0.14, 0.3);
        cairo_rectangle(cr, 0.46, 0.3, 0.14, 0.52);
        cairo_rectangle(cr, 0.68, 0.42, 0.14, 0.4);
        cairo_fill(cr);
        break;
    case Glyph::Bulb:
        // The arc runs from 144 degrees over the top to 396, leaving the bottom open. The lines to
        // 0.62 and 0.38 narrow it to a neck, and two strokes below form the base.
        cairo_arc(cr, 0.5, 0.38, 0.3, kPi * 0.8, kPi * 2.2);
        cairo_line_to(cr, 0.62, 0.72);
        cairo_line_to(cr, 0.38, 0.72);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_move_to(cr, 0.38, 0.8);
        cairo_line_to(cr, 0.62, 0.8);
        cairo_move_to(cr, 0.42, 0.92);
        cairo_line_to(cr, 0.58, 0.92);
        strokeRound(cr, 0.07);
        break;
    case Glyph::Scan:
        // The lowest bit of the corner number means right, the next one bottom, and sx and sy
        // point from that corner into the square. Corner 1 is the top right: a bracket from (0.88,
        // 0.36) up to (0.88, 0.12) and left to (0.64, 0.12).
        for (int corner = 0; corner < 4; ++corner) {
            double sx = corner % 2 ? -1 : 1, sy = corner / 2 ? -1 : 1;
            double x = corner % 2 ? 0.88 : 0.12, y = corner / 2 ? 0.88 : 0.12;
            cairo_move_to(cr, x, y + sy * 0.24);
            cairo_line_to(cr, x, y);
            cairo_line_to(cr, x + sx * 0.24, y);
        }
        cairo_move_to(cr, 0.2, 0.5);
        cairo_line_to(cr, 0.8, 0.5);
        strokeRound(cr, 0.08);
        break;
    case Glyph::Briefcase:
        roundedRect(cr, 0.08, 0.28, 0.84, 0.6, 0.08);
        cairo_fill(cr);
        // The handle is stroked after the body is filled, and the clear band across the middle
        // comes last so that it cuts the finished case in two.
        roundedRect(cr, 0.34, 0.14, 0.32, 0.2, 0.06);
        strokeRound(cr, 0.08);
        cairo_rectangle(cr, 0.08, 0.5, 0.84, 0.06);
        cutOut(cr);
        break;
    case Glyph::Grid:
        for (double y : { 0.1, 0.54 })
            for (double x : { 0.1, 0.54 })
                roundedRect(cr, x, y, 0.36, 0.36, 0.08);
        cairo_fill(cr);
        break;
    case Glyph::Info:
    case Glyph::Warning:
    case Glyph::Question: {
        // A disc in the ink with the mark cleared out of it. The operator is set once around both
        // the stroke and the dot, as cutOut would reach just the filled part.
        circle(cr, 0.5, 0.5, 0.44);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        if (look.glyph == Glyph::Question) {
            // The hook bends from 180 degrees over the top to 54 degrees, and the line then leads
            // from its end back to the middle, above the dot.
            cairo_arc(cr, 0.5, 0.38, 0.14, kPi, kPi * 2.3);
            cairo_line_to(cr, 0.5, 0.6);
            strokeRound(cr, 0.09);
            circle(cr, 0.5, 0.76, 0.06);
            cairo_fill(cr);
        } else {
            // The two signs are each other turned upside down: info has its dot at 0.28 over a bar
            // from 0.46 to 0.76, the warning a bar from 0.24 to 0.56 over a dot at 0.74.
            bool info = look.glyph == Glyph::Info;
            cairo_move_to(cr, 0.5, info ? 0.46 : 0.24);
            cairo_line_to(cr, 0.5, info ? 0.76 : 0.56);
            strokeRound(cr, 0.1);
            circle(cr, 0.5, info ? 0.28 : 0.74, 0.065);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        break;
    }
    case Glyph::Keyboard:
        roundedRect(cr, 0.06, 0.22, 0.88, 0.56, 0.1);
        strokeRound(cr, 0.07);
        // Two rows of five keys; the wide box below them is the space bar, filled in the same
        // call.
        for (double y : { 0.36, 0.5 })
            for (double x : { 0.2, 0.35, 0.5, 0.65, 0.8 })
                cairo_rectangle(cr, x - 0.045, y - 0.04, 0.09, 0.08);
        cairo_rectangle(cr, 0.3, 0.6, 0.4, 0.07);
        cairo_fill(cr);
        break;
    case Glyph::Building:
        // Two blocks that meet at x = 0.64, the tower and a lower wing. Windows and door are
        // gathered next and cut out of the filled tower together.
        cairo_rectangle(cr, 0.18, 0.1, 0.46, 0.82);
        cairo_rectangle(cr, 0.64, 0.4, 0.22, 0.52);
        cairo_fill(cr);
        for (double y : { 0.22, 0.38, 0.54 })
            for (double x : { 0.28, 0.46 })
                cairo_rectangle(cr, x, y, 0.08, 0.08);
        cairo_rectangle(cr, 0.36, 0.72, 0.1, 0.2);
        cutOut(cr);
        break;
    case Glyph::Eye:
        cairo_move_to(cr, 0.06, 0.5);
        cairo_curve_to(cr, 0.3, 0.12, 0.7, 0.12, 0.94, 0.5);
        cairo_curve_to(cr, 0.7, 0.88, 0.3, 0.88, 0.06, 0.5);
        cairo_close_path(cr);
        strokeRound(cr, 0.08);
        circle(cr, 0.5, 0.5, 0.14);
        cairo_fill(cr);
        break;
    case Glyph::Copy:
        // Two sheets, the front one over the back one's corner.
        roundedRect(cr, 0.3, 0.08, 0.56, 0.66, 0.08);
        strokeRound(cr, 0.08);
        // Clears the area of the front sheet before its edge is drawn, or the outline of the back
        // sheet would run through it. cutOut uses up the path, so the same box is built again for
        // the stroke.
        roundedRect(cr, 0.14, 0.26, 0.56, 0.66, 0.08);
        cutOut(cr);
        roundedRect(cr, 0.14, 0.26, 0.56, 0.66, 0.08);
        strokeRound(cr, 0.08);
        // Three lines of text, the last one shorter, as at the end of a paragraph.
        for (double y : { 0.48, 0.62, 0.76 }) {
            cairo_move_to(cr, 0.26, y);
            cairo_line_to(cr, y < 0.7 ? 0.58 : 0.46, y);
        }
        strokeRound(cr, 0.06);
        break;
    case Glyph::Department:
        // An organisation chart: the head unit above three below it.
        roundedRect(cr, 0.34, 0.08, 0.32, 0.24, 0.05);
        for (double x : { 0.06, 0.37, 0.68 })
            roundedRect(cr, x, 0.68, 0.26, 0.22, 0.05);
        cairo_fill(cr);
        // The connectors end exactly at the boxes: the head unit's lower edge is 0.08 + 0.24 =
        // 0.32, the lower row starts at 0.68, and 0.19 and 0.81 are the middles of the outer
        // boxes.
        cairo_move_to(cr, 0.5, 0.32);
        cairo_line_to(cr, 0.5, 0.68);
        cairo_move_to(cr, 0.19, 0.68);
        cairo_line_to(cr, 0.19, 0.5);
        cairo_line_to(cr, 0.81, 0.5);
        cairo_line_to(cr, 0.81, 0.68);
        cairo_set_line_width(cr, 0.06);
        // strokeRound is not used here: flat ends and sharp corners stop at the boxes' edges and
        // suit a chart, where round caps would reach past the end points.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr);
        break;
    case Glyph::GroupChat:
        // A speech bubble with the people of the conversation in it.
        speechBubble(cr, 0.04, 0.08, 0.92, 0.7, 0.16, { 0.22, 0.7, 0.16, 0.95, 0.46, 0.74 });
        cairo_save(cr);
        // personShape fills as usual, but with this operator its fills become holes, so the two
        // people appear in the colour of whatever lies under the bubble.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        personShape(cr, 0.32, 0.2, 0.44);
        personShape(cr, 0.68, 0.2, 0.44);
        cairo_restore(cr);
        break;
    case Glyph::Smiley:
        circle(cr, 0.5, 0.5, 0.42);
        strokeRound(cr, 0.08);
        circle(cr, 0.36, 0.4, 0.06);
        circle(cr, 0.64, 0.4, 0.06);
        cairo_fill(cr);
        // From 36 to 144 degrees the arc lies below its centre, as y points down, and so curves
        // into a smile.
        cairo_arc(cr, 0.5, 0.52, 0.22, kPi * 0.2, kPi * 0.8);
        strokeRound(cr, 0.07);
        break;
    case Glyph::Dot:
        // Touches all four sides of the square; paintIcon therefore gives this shape the full
        // side, without the margin the others get.
        circle(cr, 0.5, 0.5, 0.5);
        cairo_fill(cr);
        break;
    case Glyph::At:
        // "@": a small ring, its stem running down into a tail that turns
        // into the big ring, which goes round and stops short below.
        circle(cr, 0.47, 0.5, 0.14);
        strokeRound(cr, 0.08);
        // The stem stands at x = 0.61, the right edge of the small ring: 0.47 + 0.14.
        cairo_move_to(cr, 0.61, 0.34);
        cairo_line_to(cr, 0.61, 0.58);
        cairo_curve_to(cr, 0.61, 0.7, 0.86, 0.7, 0.88, 0.5);
        // Runs against the clock from 0 to about 58 degrees the long way round, some 302 degrees,
        // beginning at (0.88, 0.5), where the curve of the tail has just arrived.
        cairo_arc_negative(cr, 0.5, 0.5, 0.38, 0, kPi * 0.32);
        strokeRound(cr, 0.08);
        break;
    // A round button: the triangle or the two bars cut out in white.
    case Glyph::Play:
    case Glyph::Pause:
        circle(cr, 0.5, 0.5, 0.48);
        cairo_fill(cr);
        // The ink stays white after this, so the disc must be filled first and a caller that goes
        // on drawing has to set its own colour again.
        cairo_set_source_rgb(cr, 1, 1, 1);
        if (look.glyph == Glyph::Play) {
            cairo_move_to(cr, 0.4, 0.3);
            cairo_line_to(cr, 0.72, 0.5);
            cairo_line_to(cr, 0.4, 0.7);
            cairo_close_path(cr);
        } else {
            cairo_rectangle(cr, 0.35, 0.3, 0.1, 0.4);
            cairo_rectangle(cr, 0.55, 0.3, 0.1, 0.4);
        }
        cairo_fill(cr);
        break;
    }
}

// Paints a face into the unit square in layers: skin, eyes, mouth, extra. Brown is the ink between
// the layers, so an eye or mouth case that changes the colour must set it back to brown before it
// ends. The extras come last and choose their own colours, so they need not.
void drawComposedFace(cairo_t* cr, const ComposedFace& face)
{
    const Rgb yellow = rgb(0xFFCB3D), rim = rgb(0xE9A100), brown = rgb(0x6B4317), blue = rgb(0x4AA3F0);
    const bool skull = face.extra == Extra::Skull;
    // The extra decides the skin: bone white for the skull, a flush for Red, a sickly tone for
    // Green, pale for Grey, and yellow for all the others.
    Rgb skin = skull ? rgb(0xF1F1EE) : face.extra == Extra::Red ? rgb(0xF58A5B)
        : face.extra == Extra::Green ? rgb(0xB9D86A) : face.extra == Extra::Grey ? rgb(0xC9CFD8) : yellow;
    circle(cr, 0.5, 0.5, 0.46);
    setColour(cr, skin);
    // Preserving the path lets the same circle be filled and then edged. With the 0.035 line the
    // face reaches 0.46 + 0.0175 from the centre and stays inside the square.
    cairo_fill_preserve(cr);
    setColour(cr, skull ? rgb(0x9A9A96) : rim);
    cairo_set_line_width(cr, 0.035);
    cairo_stroke(cr);
    setColour(cr, brown);

    auto dot = [&](double x, double y, double r) {
        circle(cr, x, y, r);
        cairo_fill(cr);
    };
    // Strokes at once, so each call takes the colour in force and leaves the path empty for the
    // next part.
    auto line = [&](double x1, double y1, double x2, double y2, double width = 0.05) {
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        strokeRound(cr, width);
    };
    // Takes its angles in multiples of kPi. From 1.1 to 1.9 the arc is the upper part of the
    // circle, a hill; from 0.15 to 0.85 it is the lower part, a bowl.
    auto arc = [&](double x, double y, double r, double from, double to, double width = 0.05) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, kPi * from, kPi * to);
        strokeRound(cr, width);
    };
    switch (face.eyes) {
    case Eyes::Dots:
        // The skull gets wide sockets nearly twice the size of ordinary eyes, set slightly lower.
        if (skull) {
            for (double x : { 0.34, 0.66 })
                dot(x, 0.42, 0.1);
        } else {
            for (double x : { 0.34, 0.66 })
                dot(x, 0.4, 0.055);
        }
        break;
    case Eyes::Happy:
        for (double x : { 0.34, 0.66 })
            arc(x, 0.44, 0.08, 1.1, 1.9);
        break;
    case Eyes::Closed:
        for (double x : { 0.34, 0.66 })
            arc(x, 0.36, 0.08, 0.15, 0.85);
        break;
    case Eyes::Wink:
        dot(0.34, 0.4, 0.055);
        arc(0.66, 0.44, 0.08, 1.1, 1.9);
        break;
    case Eyes::Crosses:
        for (double x : { 0.34, 0.66 }) {
            line(x - 0.07, 0.33, x + 0.07, 0.47, 0.045);
            line(x + 0.07, 0.33, x - 0.07, 0.47, 0.045);
        }
        break;
    case Eyes::Hearts: {
        setColour(cr, rgb(0xE8455A));
        // The heart shape is squeezed into a box 0.22 by 0.2 whose middle is the eye. The restore
        // after each eye undoes the move and scale, or the second heart would land within the
        // frame of the first.
        for (double x : { 0.34, 0.66 }) {
            cairo_save(cr);
            cairo_translate(cr, x - 0.11, 0.3);
            cairo_scale(cr, 0.22, 0.2);
            IconLook heart;
            heart.glyph = Glyph::Heart;
            drawGlyph(cr, heart);
            cairo_restore(cr);
        }
        setColour(cr, brown);
        break;
    }
    case Eyes::Shades:
        roundedRect(cr, 0.18, 0.32, 0.28, 0.16, 0.06);
        roundedRect(cr, 0.54, 0.32, 0.28, 0.16, 0.06);
        cairo_fill(cr);
        line(0.44, 0.36, 0.56, 0.36, 0.04);
        break;
    case Eyes::Wide:
        // Three layers per eye: the white, a thin brown ring around it, then a small pupil in the
        // middle.
        for (double x : { 0.34, 0.66 }) {
            setColour(cr, rgb(0xFFFFFF));
            dot(x, 0.4, 0.1);
            setColour(cr, brown);
            circle(cr, x, 0.4, 0.1);
            cairo_set_line_width(cr, 0.03);
            cairo_stroke(cr);
            dot(x, 0.4, 0.045);
        }
        break;
    case Eyes::RolledUp:
        // Like the wide eyes, but the pupil sits up against the top: its upper edge, 0.34 - 0.04,
        // is that of the eye, 0.4 - 0.09, near enough.
        for (double x : { 0.34, 0.66 }) {
            setColour(cr, rgb(0xFFFFFF));
            dot(x, 0.4, 0.09);
            setColour(cr, brown);
            circle(cr, x, 0.4, 0.09);
            cairo_set_line_width(cr, 0.03);
            cairo_stroke(cr);
            dot(x + 0.02, 0.34, 0.04);
        }
        break;
    case Eyes::Drowsy:
        // A straight lid with a filled half circle hanging under it, so that the eye looks half
        // shut.
        for (double x : { 0.34, 0.66 }) {
            line(x - 0.08, 0.4, x + 0.08, 0.4, 0.045);
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, 0.4, 0.07, 0, kPi);
            cairo_fill(cr);
        }
        break;
    case Eyes::Cross:
        for (double x : { 0.34, 0.66 })
            dot(x, 0.42, 0.05);
        // The brows drop towards the nose, from 0.27 outside to 0.34 inside, which reads as anger.
        // The Teary eyes slope theirs the other way.
        line(0.22, 0.27, 0.42, 0.34);
        line(0.78, 0.27, 0.58, 0.34);
        break;
    case Eyes::Squint:
        line(0.26, 0.4, 0.42, 0.4);
        line(0.58, 0.4, 0.74, 0.4);
        break;
    case Eyes::Teary:
        for (double x : { 0.34, 0.66 }) {
            dot(x, 0.41, 0.085);
            // A white glint in the upper right of each large eye makes it look wet; the ink goes
            // back to brown for the next eye and the brows.
            setColour(cr, rgb(0xFFFFFF));
            dot(x + 0.03, 0.38, 0.03);
            setColour(cr, brown);
        }
        line(0.24, 0.3, 0.4, 0.26, 0.04);
        line(0.76, 0.3, 0.6, 0.26, 0.04);
        break;
    }
    switch (face.mouth) {
    case Mouth::Smile:
        arc(0.5, 0.5, 0.22, 0.15, 0.85, 0.055);
        break;
    case Mouth::Laugh:
        cairo_move_to(cr, 0.28, 0.6);
        // Going down from kPi to 0 the arc passes through the point below the centre, so this is
        // the lower half of the circle, closed by a straight upper lip.
        cairo_arc_negative(cr, 0.5, 0.6, 0.22, kPi, 0);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Mouth::Flat:
        line(0.36, 0.7, 0.64, 0.7, 0.055);
        break;
    case Mouth::Frown:
        // The centre is below the chin line, at 0.88, and the upper part of the circle is used,
        // which bends the mouth down at its corners. Its highest point is 0.68.
        arc(0.5, 0.88, 0.2, 1.25, 1.75, 0.055);
        break;
    case Mouth::Small:
        dot(0.5, 0.7, 0.05);
        break;
    case Mouth::Open:
        // A circle drawn under an uneven scale becomes an ellipse. The path keeps its shape when
        // the scale is undone, so it can be filled after the restore.
        cairo_save(cr);
        cairo_translate(cr, 0.5, 0.7);
        cairo_scale(cr, 0.12, 0.1);
        circle(cr, 0, 0, 1);
        cairo_restore(cr);
        cairo_fill(cr);
        break;
    case Mouth::Tongue:
        line(0.3, 0.62, 0.7, 0.62);
        // The tongue hangs from just below the lip line at 0.62 and overlaps it a little. Brown
        // returns at the end, as the extra comes after it.
        setColour(cr, rgb(0xE8584F));
        cairo_move_to(cr, 0.42, 0.63);
        cairo_line_to(cr, 0.42, 0.72);
        cairo_arc_negative(cr, 0.5, 0.72, 0.08, kPi, 0);
        cairo_line_to(cr, 0.58, 0.63);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, brown);
        break;
    case Mouth::Zipped:
        line(0.3, 0.68, 0.7, 0.68);
        for (double x : { 0.38, 0.5, 0.62 })
            line(x, 0.63, x, 0.73, 0.035);
        break;
    case Mouth::Wavy:
        cairo_move_to(cr, 0.3, 0.7);
        cairo_curve_to(cr, 0.37, 0.62, 0.43, 0.62, 0.5, 0.7);
        cairo_curve_to(cr, 0.57, 0.78, 0.63, 0.78, 0.7, 0.7);
        strokeRound(cr, 0.05);
        break;
    case Mouth::Kiss:
        // Two half circles open to the left, one above the other. They meet at 0.69, where 0.64 +
        // 0.05 equals 0.74 - 0.05, and look like pursed lips from the side.
        arc(0.5, 0.64, 0.05, -0.5, 0.5, 0.045);
        arc(0.5, 0.74, 0.05, -0.5, 0.5, 0.045);
        break;
    case Mouth::Smirk:
        cairo_move_to(cr, 0.36, 0.7);
        cairo_curve_to(cr, 0.46, 0.72, 0.58, 0.7, 0.68, 0.6);
        strokeRound(cr, 0.055);
        break;
    case Mouth::Teeth:
        roundedRect(cr, 0.3, 0.6, 0.4, 0.16, 0.05);
        cairo_fill_preserve(cr);
        // Covers the first fill with white and uses up the path, so the box is built once more for
        // its outline. The line through the middle parts the upper from the lower teeth.
        setColour(cr, rgb(0xFFFFFF));
        cairo_fill(cr);
        setColour(cr, brown);
        roundedRect(cr, 0.3, 0.6, 0.4, 0.16, 0.05);
        cairo_set_line_width(cr, 0.035);
        cairo_stroke(cr);
        line(0.3, 0.68, 0.7, 0.68, 0.025);
        break;
    case Mouth::Drool:
        cairo_move_to(cr, 0.3, 0.6);
        cairo_arc_negative(cr, 0.5, 0.6, 0.2, kPi, 0);
        cairo_close_path(cr);
        cairo_fill(cr);
        // One blue drop under the right side of the open mouth, then back to brown.
        setColour(cr, blue);
        dot(0.62, 0.82, 0.045);
        setColour(cr, brown);
        break;
    }
    switch (face.extra) {
    case Extra::Tears:
        setColour(cr, blue);
        // A drop under each eye: a pointed top at 0.48 and a round foot at 0.66, made from two
        // mirrored curves.
        for (double x : { 0.28, 0.72 }) {
            cairo_move_to(cr, x, 0.48);
            cairo_curve_to(cr, x - 0.07, 0.6, x - 0.05, 0.66, x, 0.66);
            cairo_curve_to(cr, x + 0.05, 0.66, x + 0.07, 0.6, x, 0.48);
            cairo_fill(cr);
        }
        break;
    case Extra::Sweat:
        setColour(cr, blue);
        cairo_move_to(cr, 0.8, 0.14);
        cairo_curve_to(cr, 0.72, 0.26, 0.74, 0.32, 0.8, 0.32);
        cairo_curve_to(cr, 0.86, 0.32, 0.88, 0.26, 0.8, 0.14);
        cairo_fill(cr);
        break;
    case Extra::Blush:
        // At 60% the cheeks let the skin show through, so they suit whatever colour the face has.
        setColour(cr, rgb(0xF47C7C), 0.6);
        for (double x : { 0.24, 0.76 }) {
            cairo_save(cr);
            cairo_translate(cr, x, 0.58);
            cairo_scale(cr, 0.09, 0.05);
            circle(cr, 0, 0, 1);
            cairo_restore(cr);
            cairo_fill(cr);
        }
        break;
    case Extra::Sleep:
        setColour(cr, rgb(0x4A7BD0));
        // Four points make a Z beside the forehead.
        cairo_move_to(cr, 0.68, 0.06);
        cairo_line_to(cr, 0.84, 0.06);
        cairo_line_to(cr, 0.68, 0.2);
        cairo_line_to(cr, 0.84, 0.2);
        strokeRound(cr, 0.04);
        break;
    case Extra::Question:
        setColour(cr, rgb(0x4A7BD0));
        arc(0.8, 0.14, 0.07, 1.0, 2.4, 0.045);
        line(0.82, 0.22, 0.8, 0.27, 0.045);
        dot(0.8, 0.34, 0.025);
        break;
    case Extra::Stars:
        setColour(cr, rgb(0xF2A33A));
        // Each star is a plus sign of two short strokes, one above each side of the head.
        for (auto [x, y] : { std::pair { 0.16, 0.16 }, std::pair { 0.84, 0.16 } }) {
            line(x - 0.06, y, x + 0.06, y, 0.035);
            line(x, y - 0.06, x, y + 0.06, 0.035);
        }
        break;
    case Extra::Finger:
    case Extra::Hand:
        // A hand raised at the mouth (a finger) or at the side (a wave, a
        // clap, a giggle behind the hand).
        setColour(cr, rgb(0xF5B83D));
        // Both branches only leave an outline behind, a thin upright box over the mouth or an
        // ellipse at the lower right. The fill and the edge below are shared, and since the scale
        // is undone by then, the edge has the same width all round.
        if (face.extra == Extra::Finger) {
            roundedRect(cr, 0.45, 0.52, 0.1, 0.3, 0.05);
        } else {
            cairo_save(cr);
            cairo_translate(cr, 0.8, 0.72);
            cairo_scale(cr, 0.14, 0.12);
            circle(cr, 0, 0, 1);
            cairo_restore(cr);
        }
        cairo_fill_preserve(cr);
        setColour(cr, rim);
        cairo_set_line_width(cr, 0.03);
        cairo_stroke(cr);
        break;
    case Extra::Bump:
        setColour(cr, rgb(0xE8584F));
        dot(0.5, 0.1, 0.07);
        break;
    case Extra::Puff:
        setColour(cr, rgb(0xBFD4E8));
        // The side of the puff hangs on the eyes: faces with the Cross eyes blow to the left, from
        // 0.14, and others to the right, from 0.86. Giving "humphleft" other eyes would move its
        // puff across. The second ball is smaller and further out and up, at 0.08 and 0.64 on the
        // left.
        for (double k : { 0.0, 1.0 })
            dot(face.eyes == Eyes::Cross ? 0.14 - k * 0.06 : 0.86 + k * 0.06, 0.7 - k * 0.06, 0.045 - k * 0.01);
        break;
    // None adds nothing, and Red, Green, Grey and Skull have already done their work in the colour
    // of the skin.
    default:
        break;
    }
}

// One hand, palm to the viewer, in the unit square: each finger (index to
// little) stretched or folded onto the palm, the thumb up, out to the side or
// folded across.
enum class Thumb { Folded, Up, Out };

// Paints fingers, palm and thumb in that order, each with its own edge, and the overlaps do the
// rest: the palm hides the roots of the fingers, and the thumb lies on top. The thumb is on the
// left, so a caller wanting the other hand mirrors the axes first, as the hug does.
void drawHand(cairo_t* cr, std::array<bool, 4> fingers, Thumb thumb)
{
    const Rgb skin = rgb(0xFFCB3D), rim = rgb(0xD99400);
    // Fills the current path with skin and edges it. Being called for one part at a time, it gives
    // each finger an outline of its own instead of one around the whole hand.
    auto part = [&] {
        setColour(cr, skin);
        cairo_fill_preserve(cr);
        setColour(cr, rim);
        cairo_set_line_width(cr, 0.03);
        cairo_stroke(cr);
    };
    // Upper ends of the stretched fingers, index to little: the middle finger reaches highest and
    // the little one lowest.
    constexpr double tops[] = { 0.14, 0.1, 0.14, 0.22 };
    for (int i = 0; i < 4; ++i) {
        const double x = 0.29 + i * 0.105;
        // A stretched finger always ends at 0.56 and a folded one spans 0.4 to 0.58. The palm
        // starts at 0.46 and is painted over both, so of a folded finger only the knuckle from 0.4
        // to 0.46 stays in view.
        roundedRect(cr, x, fingers[i] ? tops[i] : 0.4, 0.1, fingers[i] ? 0.56 - tops[i] : 0.18, 0.05);
        part();
    }
    roundedRect(cr, 0.28, 0.46, 0.44, 0.42, 0.1);
    part();
    switch (thumb) {
    case Thumb::Up:
        roundedRect(cr, 0.15, 0.14, 0.13, 0.52, 0.065);
        break;
    case Thumb::Out:
        cairo_save(cr);
        // The thumb's root is moved to the origin, so that the turn of 54 degrees against the
        // clock swings it outwards to the left about that root.
        cairo_translate(cr, 0.3, 0.66);
        cairo_rotate(cr, -kPi * 0.3);
        roundedRect(cr, -0.06, -0.36, 0.12, 0.4, 0.06);
        cairo_restore(cr);
        break;
    case Thumb::Folded:
        roundedRect(cr, 0.24, 0.58, 0.34, 0.11, 0.055);
        break;
    }
    // The thumb's outline was built in the switch and is painted here in one place. The path
    // survives the restore of the Out case, while its turned axes do not.
    part();
}

// Draws one thing in the unit square, back to front: what comes later covers what came before, so
// the order of the parts within a case is part of the picture. The cases set their own colours and
// expect none from the caller.
void drawEmojiObject(cairo_t* cr, EmojiObject object)
{
    const Rgb dark = rgb(0x3A3A3A), red = rgb(0xE8455A), green = rgb(0x3E9B4F);
    auto dot = [&](double x, double y, double r) {
        circle(cr, x, y, r);
        cairo_fill(cr);
    };
    auto line = [&](double x1, double y1, double x2, double y2, double width = 0.05) {
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        strokeRound(cr, width);
    };
    // Leaves an ellipse in the path without painting it. The scale is undone before the caller
    // strokes, or the pen would be squeezed too and the edge would be thicker on two sides.
    auto ellipse = [&](double x, double y, double rx, double ry) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, rx, ry);
        circle(cr, 0, 0, 1);
        cairo_restore(cr);
    };
    // Fills the current path and draws its edge.
    auto filled = [&](Rgb fill, Rgb edge, double width = 0.03) {
        setColour(cr, fill);
        cairo_fill_preserve(cr);
        setColour(cr, edge);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    };
    // Reuses the Heart shape in a square of the given side with x, y as its upper left corner. It
    // fills at once with the source in force, so the colour has to be set before the call.
    auto heart = [&](double x, double y, double side) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, side, side);
        IconLook look;
        look.glyph = Glyph::Heart;
        drawGlyph(cr, look);
        cairo_restore(cr);
    };
    switch (object) {
    case EmojiObject::Cleaver:
        roundedRect(cr, 0.12, 0.2, 0.56, 0.42, 0.04);
        filled(rgb(0xC9D1DB), rgb(0x7D8796));
        setColour(cr, rgb(0x7D8796));
        dot(0.22, 0.3, 0.04);
        roundedRect(cr, 0.66, 0.34, 0.26, 0.12, 0.05);
        filled(rgb(0x8B5A2B), rgb(0x5C3A1A));
        break;
    case EmojiObject::Watermelon:
        // The rind is the lower half of a disc, as the falling angle passes below the centre. The
        // flesh is a smaller half disc with the same centre, which leaves a green rim 0.08 wide.
        cairo_move_to(cr, 0.04, 0.4);
        cairo_arc_negative(cr, 0.5, 0.4, 0.46, kPi, 0);
        cairo_close_path(cr);
        setColour(cr, green);
        cairo_fill(cr);
        cairo_move_to(cr, 0.12, 0.4);
        cairo_arc_negative(cr, 0.5, 0.4, 0.38, kPi, 0);
        cairo_close_path(cr);
        setColour(cr, rgb(0xF2545B));
        cairo_fill(cr);
        setColour(cr, dark);
        // The comma keeps building and filling the seed together as the one statement of the loop.
        for (auto [x, y] : { std::pair { 0.32, 0.5 }, { 0.5, 0.58 }, { 0.68, 0.5 }, { 0.42, 0.66 }, { 0.58, 0.66 } })
            ellipse(x, y, 0.025, 0.04), cairo_fill(cr);
        break;
    case EmojiObject::Beer:
        // The handle goes first and starts at 0.62, behind the mug, whose right edge at 0.66
        // covers the joint. The froth is three white discs over the rim.
        roundedRect(cr, 0.62, 0.34, 0.2, 0.36, 0.1);
        setColour(cr, rgb(0xE9A100));
        cairo_set_line_width(cr, 0.07);
        cairo_stroke(cr);
        roundedRect(cr, 0.2, 0.26, 0.46, 0.64, 0.06);
        filled(rgb(0xF7B733), rgb(0xC98600));
        setColour(cr, kWhite);
        for (auto [x, r] : { std::pair { 0.26, 0.1 }, { 0.4, 0.12 }, { 0.56, 0.11 } })
            dot(x, 0.24, r);
        setColour(cr, rgb(0xFFE7A0));
        for (double x : { 0.32, 0.44, 0.54 })
            dot(x, 0.62, 0.025);
        break;
    case EmojiObject::Basketball:
        circle(cr, 0.5, 0.5, 0.44);
        filled(rgb(0xF08A24), rgb(0x8A4A10));
        setColour(cr, rgb(0x5A3008));
        line(0.06, 0.5, 0.94, 0.5, 0.035);
        line(0.5, 0.06, 0.5, 0.94, 0.035);
        // The curved seams belong to circles centred close to the ball's left and right edges, of
        // which only the part inside is drawn. The left one reaches in to 0.02 + 0.34 = 0.36.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.02, 0.5, 0.34, -kPi * 0.4, kPi * 0.4);
        strokeRound(cr, 0.035);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.98, 0.5, 0.34, kPi * 0.6, kPi * 1.4);
        strokeRound(cr, 0.035);
        break;
    case EmojiObject::PingPong:
        cairo_save(cr);
        cairo_translate(cr, 0.44, 0.44);
        // Turning 45 degrees against the clock sends the handle, which hangs down in this frame,
        // to the lower right. The blade is painted afterwards, without the turn, and covers the
        // upper end of the handle.
        cairo_rotate(cr, -kPi / 4);
        roundedRect(cr, -0.06, 0.22, 0.12, 0.32, 0.04);
        filled(rgb(0xB07A43), rgb(0x6E4A22));
        cairo_restore(cr);
        circle(cr, 0.4, 0.4, 0.32);
        filled(rgb(0xD9363E), rgb(0x8E1E24));
        circle(cr, 0.78, 0.22, 0.1);
        filled(kWhite, rgb(0xB0B6BF));
        break;
    case EmojiObject::Coffee:
        setColour(cr, rgb(0xB0B6BF));
        // Steam comes first, then saucer, handle and cup, and the coffee last, so the cup hides
        // the inner ends of handle and saucer and the coffee lies within its rim.
        for (double x : { 0.36, 0.5 }) {
            cairo_move_to(cr, x, 0.3);
            cairo_curve_to(cr, x - 0.06, 0.22, x + 0.06, 0.16, x, 0.06);
            strokeRound(cr, 0.035);
        }
        ellipse(0.46, 0.86, 0.42, 0.08);
        filled(kWhite, rgb(0x9AA3B0));
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.76, 0.54, 0.1, -kPi / 2, kPi / 2);
        setColour(cr, rgb(0x9AA3B0));
        strokeRound(cr, 0.06);
        cairo_move_to(cr, 0.14, 0.36);
        cairo_line_to(cr, 0.78, 0.36);
        cairo_curve_to(cr, 0.78, 0.7, 0.66, 0.84, 0.46, 0.84);
        cairo_curve_to(cr, 0.26, 0.84, 0.14, 0.7, 0.14, 0.36);
        cairo_close_path(cr);
        filled(kWhite, rgb(0x9AA3B0));
        ellipse(0.46, 0.38, 0.28, 0.05);
        setColour(cr, rgb(0x6B4317));
        cairo_fill(cr);
        break;
    case EmojiObject::Rice:
        setColour(cr, rgb(0x8B5A2B));
        // The chopsticks stand behind the mound and the mound behind the bowl. The bowl begins at
        // 0.52, about the middle of the rice, so only the upper half of the ellipse shows.
        line(0.56, 0.08, 0.9, 0.42, 0.04);
        line(0.66, 0.06, 0.94, 0.36, 0.04);
        ellipse(0.46, 0.5, 0.36, 0.16);
        setColour(cr, kWhite);
        cairo_fill_preserve(cr);
        setColour(cr, rgb(0xC6CCD5));
        cairo_set_line_width(cr, 0.03);
        cairo_stroke(cr);
        cairo_move_to(cr, 0.06, 0.52);
        cairo_line_to(cr, 0.86, 0.52);
        cairo_curve_to(cr, 0.86, 0.78, 0.7, 0.9, 0.46, 0.9);
        cairo_curve_to(cr, 0.22, 0.9, 0.06, 0.78, 0.06, 0.52);
        cairo_close_path(cr);
        filled(rgb(0x3D8FE8), rgb(0x1F5FA8));
        setColour(cr, kWhite);
        line(0.16, 0.66, 0.76, 0.66, 0.03);
        break;
    case EmojiObject::Pig: {
        const Rgb pink = rgb(0xF7A8B8), deep = rgb(0xD9627E);
        setColour(cr, deep);
        // The ears are painted before the head, which covers their lower corners.
        fillPolygon(cr, { { 0.12, 0.34 }, { 0.16, 0.06 }, { 0.38, 0.2 } });
        fillPolygon(cr, { { 0.88, 0.34 }, { 0.84, 0.06 }, { 0.62, 0.2 } });
        circle(cr, 0.5, 0.54, 0.4);
        filled(pink, deep);
        setColour(cr, dark);
        dot(0.34, 0.44, 0.045);
        dot(0.66, 0.44, 0.045);
        ellipse(0.5, 0.66, 0.16, 0.11);
        filled(rgb(0xF48BA3), deep);
        setColour(cr, deep);
        dot(0.45, 0.66, 0.03);
        dot(0.55, 0.66, 0.03);
        break;
    }
    case EmojiObject::Rose:
    case EmojiObject::Wilted: {
        // Both flowers share stem, leaf and bloom. The wilted one has a bent stem, dull colours
        // and a hanging head.
        const bool wilted = object == EmojiObject::Wilted;
        setColour(cr, wilted ? rgb(0x7D8A4A) : green);
        cairo_move_to(cr, 0.5, 0.94);
        if (wilted)
            cairo_curve_to(cr, 0.5, 0.5, 0.6, 0.3, 0.72, 0.38);
        else
            cairo_line_to(cr, 0.5, 0.4);
        strokeRound(cr, 0.05);
        cairo_move_to(cr, 0.5, 0.72);
        cairo_curve_to(cr, 0.3, 0.72, 0.22, 0.62, 0.2, 0.56);
        cairo_curve_to(cr, 0.34, 0.54, 0.46, 0.6, 0.5, 0.72);
        cairo_fill(cr);
        // The bloom is drawn around the origin, so moving the origin to the end of the stem places
        // it: straight above for the rose, off to the right for the wilted one, where a turn of
        // 144 degrees also tips it over.
        const double cx = wilted ? 0.74 : 0.5, cy = wilted ? 0.5 : 0.3;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        if (wilted)
            cairo_rotate(cr, kPi * 0.8);
        const Rgb petal = wilted ? rgb(0x9E5A6E) : rgb(0xE0243C), edge = wilted ? rgb(0x6B3544) : rgb(0x9A1426);
        cairo_move_to(cr, -0.2, -0.1);
        cairo_curve_to(cr, -0.22, 0.12, -0.1, 0.2, 0, 0.2);
        cairo_curve_to(cr, 0.1, 0.2, 0.22, 0.12, 0.2, -0.1);
        cairo_line_to(cr, 0.1, -0.02);
        cairo_line_to(cr, 0, -0.16);
        cairo_line_to(cr, -0.1, -0.02);
        cairo_close_path(cr);
        filled(petal, edge);
        setColour(cr, edge);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0.02, 0.08, kPi * 0.2, kPi * 1.4);
        strokeRound(cr, 0.03);
        cairo_restore(cr);
        // A fallen petal on the ground, drawn with its own move and tilt so that the ellipse lies
        // at an angle.
        if (wilted) {
            cairo_save(cr);
            cairo_translate(cr, 0.3, 0.84);
            cairo_rotate(cr, 0.6);
            ellipse(0, 0, 0.08, 0.04);
            cairo_restore(cr);
            setColour(cr, rgb(0x9E5A6E));
            cairo_fill(cr);
        }
        break;
    }
    case EmojiObject::Lips:
        cairo_move_to(cr, 0.06, 0.5);
        cairo_curve_to(cr, 0.2, 0.26, 0.36, 0.24, 0.5, 0.36);
        cairo_curve_to(cr, 0.64, 0.24, 0.8, 0.26, 0.94, 0.5);
        cairo_curve_to(cr, 0.76, 0.78, 0.24, 0.78, 0.06, 0.5);
        cairo_close_path(cr);
        filled(rgb(0xE0243C), rgb(0x9A1426));
        setColour(cr, rgb(0x9A1426));
        cairo_move_to(cr, 0.1, 0.5);
        cairo_curve_to(cr, 0.3, 0.56, 0.7, 0.56, 0.9, 0.5);
        strokeRound(cr, 0.03);
        break;
    case EmojiObject::Heart:
        setColour(cr, red);
        heart(0.02, 0.04, 0.96);
        break;
    case EmojiObject::Heartbreak:
        setColour(cr, red);
        // The whole heart is drawn twice, each time clipped to one side of the same jagged line
        // and moved 0.04 outwards. The two edges therefore match, 0.08 apart. The restore lifts
        // the clip, without which the second half would be cut by both.
        for (double side : { -1.0, 1.0 }) {
            cairo_save(cr);
            cairo_translate(cr, side * 0.04, 0);
            // Each half of the heart, cut along a jagged line down its middle.
            cairo_move_to(cr, 0.5, 0.26);
            cairo_line_to(cr, 0.42, 0.44);
            cairo_line_to(cr, 0.56, 0.58);
            cairo_line_to(cr, 0.46, 0.86);
            cairo_line_to(cr, side < 0 ? 0 : 1, 1);
            cairo_line_to(cr, side < 0 ? 0 : 1, 0);
            cairo_close_path(cr);
            cairo_clip(cr);
            heart(0.02, 0.04, 0.96);
            cairo_restore(cr);
        }
        break;
    case EmojiObject::Cake:
        setColour(cr, rgb(0xF2A33A));
        // Painted from the top down: flame, candle, upper tier, lower tier. The red balls and the
        // icing line come last, since they lie on the tiers.
        ellipse(0.5, 0.1, 0.04, 0.07);
        cairo_fill(cr);
        roundedRect(cr, 0.46, 0.16, 0.08, 0.2, 0.02);
        filled(rgb(0x7EC8F0), rgb(0x3D8FE8), 0.02);
        roundedRect(cr, 0.2, 0.36, 0.6, 0.22, 0.04);
        filled(rgb(0xFCE3E8), rgb(0xD9627E));
        roundedRect(cr, 0.08, 0.58, 0.84, 0.3, 0.05);
        filled(rgb(0xF7C6D0), rgb(0xD9627E));
        setColour(cr, red);
        for (double x : { 0.3, 0.5, 0.7 })
            dot(x, 0.4, 0.04);
        setColour(cr, kWhite);
        line(0.14, 0.7, 0.86, 0.7, 0.04);
        break;
    case EmojiObject::Lightning:
        polygonPath(cr, { { 0.58, 0.04 }, { 0.2, 0.54 }, { 0.46, 0.54 }, { 0.36, 0.96 }, { 0.8, 0.4 }, { 0.54, 0.4 } });
        filled(rgb(0xFFD43B), rgb(0xE08E00));
        break;
    case EmojiObject::Bomb:
        setColour(cr, rgb(0x8B5A2B));
        cairo_move_to(cr, 0.62, 0.3);
        cairo_curve_to(cr, 0.66, 0.16, 0.74, 0.12, 0.8, 0.16);
        strokeRound(cr, 0.04);
        setColour(cr, rgb(0xF2A33A));
        // Six sparks 60 degrees apart around the end of the fuse. They start 0.04 from the centre
        // and end at 0.1, so a small gap stays open in the middle.
        for (int i = 0; i < 6; ++i) {
            const double a = i * kPi / 3;
            line(0.84 + std::cos(a) * 0.04, 0.12 + std::sin(a) * 0.04, 0.84 + std::cos(a) * 0.1, 0.12 + std::sin(a) * 0.1, 0.03);
        }
        // The cap covers the foot of the fuse, and the ball then covers the lower part of the cap.
        // The half-transparent white spot is the shine on the ball.
        roundedRect(cr, 0.5, 0.24, 0.16, 0.12, 0.03);
        filled(rgb(0x555B66), dark);
        circle(cr, 0.44, 0.58, 0.36);
        filled(rgb(0x2B2F36), rgb(0x111111));
        setColour(cr, kWhite, 0.5);
        dot(0.32, 0.46, 0.07);
        break;
    case EmojiObject::Dagger:
        polygonPath(cr, { { 0.5, 0.04 }, { 0.6, 0.2 }, { 0.6, 0.6 }, { 0.4, 0.6 }, { 0.4, 0.2 } });
        filled(rgb(0xDDE3EA), rgb(0x7D8796));
        setColour(cr, rgb(0x7D8796));
        line(0.5, 0.12, 0.5, 0.56, 0.02);
        roundedRect(cr, 0.24, 0.6, 0.52, 0.08, 0.04);
        filled(rgb(0xE0B040), rgb(0x9A7410));
        roundedRect(cr, 0.44, 0.68, 0.12, 0.2, 0.04);
        filled(rgb(0x8B5A2B), rgb(0x5C3A1A));
        circle(cr, 0.5, 0.92, 0.05);
        filled(rgb(0xE0B040), rgb(0x9A7410));
        break;
    case EmojiObject::Football: {
        circle(cr, 0.5, 0.5, 0.44);
        filled(kWhite, dark, 0.04);
        setColour(cr, dark);
        // Five corners at radius r around x, y, the first one in the direction of turn, filled in
        // the current colour.
        auto pentagon = [&](double x, double y, double r, double turn) {
            for (int i = 0; i < 5; ++i) {
                const double a = turn + i * 2 * kPi / 5;
                if (i == 0)
                    cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
                else
                    cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        };
        pentagon(0.5, 0.5, 0.14, -kPi / 2);
        for (int i = 0; i < 5; ++i) {
            const double a = -kPi / 2 + i * 2 * kPi / 5;
            // A seam from each corner of the middle pentagon, at 0.14, outwards to 0.3. There it
            // meets the outer pentagon, whose nearest corner lies at 0.4 - 0.11 = 0.29 because it
            // is turned by kPi to face the centre.
            line(0.5 + 0.14 * std::cos(a), 0.5 + 0.14 * std::sin(a), 0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a), 0.03);
            cairo_save(cr);
            // The outer pentagons reach 0.51 from the centre but the ball ends at 0.44, so each is
            // clipped to the ball. The clip uses up its path, and the restore removes it before
            // the next seam.
            cairo_new_path(cr);
            circle(cr, 0.5, 0.5, 0.44);
            cairo_clip(cr);
            pentagon(0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a), 0.11, a + kPi);
            cairo_restore(cr);
        }
        break;
    }
    case EmojiObject::Ladybug:
        setColour(cr, dark);
        // The legs are three lines right across. The body, painted later, hides their middle and
        // leaves the ends sticking out on both sides.
        for (double y : { 0.46, 0.6, 0.74 }) {
            line(0.16, y, 0.84, y, 0.035);
        }
        line(0.42, 0.18, 0.34, 0.06, 0.03);
        line(0.58, 0.18, 0.66, 0.06, 0.03);
        circle(cr, 0.5, 0.26, 0.13);
        cairo_fill(cr);
        ellipse(0.5, 0.6, 0.3, 0.32);
        filled(rgb(0xE0243C), dark);
        line(0.5, 0.3, 0.5, 0.92, 0.03);
        for (auto [x, y] : { std::pair { 0.36, 0.5 }, { 0.64, 0.5 }, { 0.34, 0.72 }, { 0.66, 0.72 }, { 0.5, 0.84 } })
            dot(x, y, 0.05);
        break;
    case EmojiObject::Poop: {
        const Rgb brown = rgb(0x8B5A2B), edge = rgb(0x5C3A1A);
        // Three ellipses, each narrower and higher than the last, then the curled tip. Each
        // overlaps the one before, so its lower edge shows as a fold.
        ellipse(0.5, 0.8, 0.4, 0.13);
        filled(brown, edge);
        ellipse(0.5, 0.6, 0.3, 0.12);
        filled(brown, edge);
        ellipse(0.5, 0.42, 0.2, 0.1);
        filled(brown, edge);
        cairo_move_to(cr, 0.36, 0.36);
        cairo_curve_to(cr, 0.4, 0.2, 0.56, 0.22, 0.58, 0.08);
        cairo_curve_to(cr, 0.7, 0.2, 0.66, 0.34, 0.6, 0.38);
        cairo_close_path(cr);
        filled(brown, edge);
        setColour(cr, kWhite);
        dot(0.42, 0.62, 0.05);
        dot(0.58, 0.62, 0.05);
        setColour(cr, dark);
        dot(0.43, 0.63, 0.025);
        dot(0.59, 0.63, 0.025);
        break;
    }
    case EmojiObject::Moon:
        // The crescent is a disc with a second disc cut out of it. In a group of its own the cut
        // just bites into the moon; drawn directly it would clear whatever lies below as well.
        cairo_push_group(cr);
        circle(cr, 0.46, 0.5, 0.4);
        filled(rgb(0xFFD43B), rgb(0xE0A800));
        setColour(cr, kWhite);
        // The cut-out disc is set off to the upper right, so the crescent is left at the lower
        // left. Its colour does not matter, as clearing ignores the source.
        circle(cr, 0.64, 0.4, 0.34);
        cutOut(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
        break;
    case EmojiObject::Sun:
        setColour(cr, rgb(0xF39C32));
        // Eight rays 45 degrees apart, from 0.3 to 0.45. They begin outside the disc of 0.24,
        // which leaves a gap around it.
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4;
            line(0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a), 0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a), 0.07);
        }
        circle(cr, 0.5, 0.5, 0.24);
        filled(rgb(0xFFC83D), rgb(0xF08A24));
        break;
    case EmojiObject::Gift:
        setColour(cr, rgb(0xF2C230));
        // The two loops of the bow mirror each other through the sign of side. Box and lid cover
        // their lower ends, and the ribbon is laid over both at the end.
        for (double side : { -1.0, 1.0 }) {
            cairo_move_to(cr, 0.5, 0.3);
            cairo_curve_to(cr, 0.5 + side * 0.1, 0.06, 0.5 + side * 0.34, 0.1, 0.5 + side * 0.12, 0.3);
            strokeRound(cr, 0.06);
        }
        roundedRect(cr, 0.12, 0.44, 0.76, 0.48, 0.04);
        filled(rgb(0xE8455A), rgb(0xA82236));
        roundedRect(cr, 0.06, 0.3, 0.88, 0.16, 0.04);
        filled(rgb(0xF2607A), rgb(0xA82236));
        setColour(cr, rgb(0xF2C230));
        cairo_rectangle(cr, 0.44, 0.3, 0.12, 0.62);
        cairo_fill(cr);
        break;
    case EmojiObject::Hug:
        for (double side : { -1.0, 1.0 }) {
            cairo_save(cr);
            cairo_translate(cr, 0.5 + side * 0.22, 0.52);
            cairo_rotate(cr, side * 0.35);
            // cairo applies these steps to the drawing from the last to the first: centre the hand
            // on the origin, shrink it, tilt it, move it to its side. The negative scale mirrors
            // the left hand, so both thumbs point to the middle.
            cairo_scale(cr, side * 0.56, 0.56);
            cairo_translate(cr, -0.5, -0.5);
            drawHand(cr, { true, true, true, true }, Thumb::Out);
            cairo_restore(cr);
        }
        break;
    case EmojiObject::ThumbsUp:
    case EmojiObject::ThumbsDown:
        cairo_save(cr);
        if (object == EmojiObject::ThumbsDown) {
            // Half a turn about the centre, since (x, y) becomes (1 - x, 1 - y). The hand is the
            // same as for the thumb up.
            cairo_translate(cr, 1, 1);
            cairo_rotate(cr, kPi);
        }
        drawHand(cr, { false, false, false, false }, Thumb::Up);
        cairo_restore(cr);
        break;
    case EmojiObject::Handshake: {
        const Rgb sleeve[] = { rgb(0x3D8FE8), rgb(0x8C6CDB) };
        for (int i = 0; i < 2; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 0.5, 0.44);
            // Two forearms from the lower corners meet in the middle.
            cairo_rotate(cr, i ? kPi + 0.5 : -0.5);
            // In the turned frame the arm lies along the x axis: the sleeve from -0.5 to -0.34,
            // the hand on to 0.2. Both hands thus pass the middle by 0.2 and overlap, with the
            // second one on top.
            roundedRect(cr, -0.5, -0.14, 0.16, 0.28, 0.03);
            filled(sleeve[i], rgb(0x2A3A60));
            roundedRect(cr, -0.36, -0.15, 0.56, 0.3, 0.12);
            filled(rgb(0xFFCB3D), rgb(0xD99400));
            cairo_restore(cr);
        }
        setColour(cr, rgb(0xD99400));
        for (double x : { 0.42, 0.5, 0.58 })
            line(x, 0.3, x, 0.44, 0.03);
        break;
    }
    case EmojiObject::Victory:
        drawHand(cr, { true, true, false, false }, Thumb::Folded);
        break;
    case EmojiObject::FistPalm:
        cairo_save(cr);
        cairo_translate(cr, -0.14, 0.06);
        // The fist is made smaller and moved to the left to leave room for the other hand, which
        // is seen edge on as a tall box and covers its right side.
        cairo_scale(cr, 0.9, 0.9);
        drawHand(cr, { false, false, false, false }, Thumb::Folded);
        cairo_restore(cr);
        roundedRect(cr, 0.56, 0.12, 0.22, 0.76, 0.1);
        filled(rgb(0xFFD866), rgb(0xD99400));
        setColour(cr, rgb(0xD99400));
        for (double y : { 0.3, 0.44, 0.58 })
            line(0.6, y, 0.74, y, 0.02);
        break;
    case EmojiObject::Beckon:
        drawHand(cr, { false, false, false, false }, Thumb::Folded);
        // The index finger bent back towards the palm: come here.
        cairo_move_to(cr, 0.34, 0.44);
        cairo_curve_to(cr, 0.32, 0.1, 0.06, 0.08, 0.1, 0.3);
        // The finger is one curve stroked twice, first wide in the edge colour, then narrower in
        // the skin colour. The difference, 0.13 against 0.08, leaves an edge of 0.025 on each
        // side. A stroke uses up the path, so the curve has to be given again.
        setColour(cr, rgb(0xD99400));
        strokeRound(cr, 0.13);
        cairo_move_to(cr, 0.34, 0.44);
        cairo_curve_to(cr, 0.32, 0.1, 0.06, 0.08, 0.1, 0.3);
        setColour(cr, rgb(0xFFCB3D));
        strokeRound(cr, 0.08);
        break;
    case EmojiObject::Fist:
        drawHand(cr, { false, false, false, false }, Thumb::Folded);
        break;
    case EmojiObject::Pinky:
        drawHand(cr, { false, false, false, true }, Thumb::Folded);
        break;
    case EmojiObject::LoveYou:
        drawHand(cr, { true, false, false, true }, Thumb::Out);
        break;
    case EmojiObject::No:
        drawHand(cr, { true, true, true, true }, Thumb::Out);
        // The red sign is painted over the open hand, ring and slash with the same thickness.
        setColour(cr, rgb(0xE0243C));
        circle(cr, 0.5, 0.5, 0.4);
        cairo_set_line_width(cr, 0.08);
        cairo_stroke(cr);
        line(0.22, 0.22, 0.78, 0.78, 0.08);
        break;
    case EmojiObject::Ok:
        drawHand(cr, { false, true, true, true }, Thumb::Folded);
        // Thumb and index finger meet in a ring.
        circle(cr, 0.3, 0.4, 0.12);
        // An edged ring made the way the beckoning finger is: a wide stroke, then a narrower one
        // on the same circle. It covers the folded index finger and the thumb.
        setColour(cr, rgb(0xD99400));
        cairo_set_line_width(cr, 0.12);
        cairo_stroke(cr);
        circle(cr, 0.3, 0.4, 0.12);
        setColour(cr, rgb(0xFFCB3D));
        cairo_set_line_width(cr, 0.07);
        cairo_stroke(cr);
        break;
    }
}

// The ten faces of old, for emoji whose name says only a mood or a number:
// the same parts as the composed faces.
constexpr ComposedFace kMoodFaces[] = {
    { "smile", Eyes::Dots, Mouth::Smile, Extra::None },
    { "laugh", Eyes::Happy, Mouth::Laugh, Extra::None },
    { "wink", Eyes::Wink, Mouth::Smile, Extra::None },
    { "surprise", Eyes::Dots, Mouth::Open, Extra::None },
    { "sad", Eyes::Dots, Mouth::Frown, Extra::None },
    { "cry", Eyes::Dots, Mouth::Frown, Extra::Tears },
    { "angry", Eyes::Cross, Mouth::Frown, Extra::Red },
    { "cool", Eyes::Shades, Mouth::Smile, Extra::None },
    { "tongue", Eyes::Happy, Mouth::Tongue, Extra::None },
    { "love", Eyes::Hearts, Mouth::Smile, Extra::None },
};

// The counterpart of faceOf: each range of numbers leads back to its table, with 201 giving the
// watermelon and 101 the pout. A number outside both tables is brought into the ten mood faces by
// its last digit, so 155, one past the composed faces, draws face 5, and none reads beyond an
// array.
void drawFace(cairo_t* cr, int face)
{
    if (face >= kObjectBase && face < kObjectBase + int(std::size(kEmojiObjects))) {
        drawEmojiObject(cr, kEmojiObjects[face - kObjectBase].object);
        return;
    }
    if (face >= kComposedFaceBase && face < kComposedFaceBase + int(std::size(kComposedFaces))) {
        drawComposedFace(cr, kComposedFaces[face - kComposedFaceBase]);
        return;
    }
    drawComposedFace(cr, kMoodFaces[std::abs(face) % std::size(kMoodFaces)]);
}

// Text centred in a box: on two lines where the box is tall enough, shrunk to
// fit, and cut when even the smallest size does not.
void drawLabel(cairo_t* cr, const std::string& text, double x, double y, double w, double h, Rgb colour,
    double maxSize, bool bold)
{
    // Pango makes a layout that the caller owns; it is released at the end of the function, after
    // the one way out of the loop.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    std::string shown = text;
    double size = maxSize;
    // Text shrinks to half its largest size at most, and not below 4 units through shrinking.
    // After that characters are dropped instead.
    const double smallest = std::max(4.0, maxSize * 0.5);
    // Each round lays the text out at one size and measures it. A failed round either shrinks the
    // font by a tenth or, at the smallest size, shortens the text, so the loop must end: at the
    // latest when a single byte or nothing is left.
    for (;;) {
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, kFontFamily);
        pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        // An absolute size counts in the units of the drawing and not in typographic points, so
        // the result does not hang on the screen's resolution setting.
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // Decided anew for each size, since smaller text may make room for a second line. In a
        // tile 40 high the text starts at 15.2, where three times the size is 45.6 and one line
        // has to do. Two rounds later it is 12.3, 36.9 is below 40, and wrapping is allowed.
        const bool twoLines = h >= size * 3;
        // A width of -1 turns wrapping off. Otherwise Pango breaks the text between words at the
        // width of the box.
        pango_layout_set_width(layout, twoLines ? static_cast<int>(w * PANGO_SCALE) : -1);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        pango_layout_set_text(layout, shown.c_str(), -1);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // Width is judged by the letters as drawn and height by the line boxes. An ink.x below
        // zero means that letters stick out on the left of the layout, which a check of the width
        // alone could miss.
        const bool fits = ink.width <= w && ink.x >= 0 && pango_layout_get_line_count(layout) <= (twoLines ? 2 : 1)
            && logical.height <= h;
        if (fits || shown.size() <= 1)
            break;
        if (size > smallest) {
            size = std::max(smallest, size * 0.9);
            continue;
        }
        // Drop the last character (whole UTF-8 sequences).
        size_t end = shown.size() - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to its
        // first byte. "紧急" has six bytes: the end goes from 5 back to 3, and the first character
        // stays whole.
        while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80)
            --end;
        shown.resize(end);
        // A space left at the end by the cut goes as well, before the shorter text is measured
        // again.
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
    }
    setColour(cr, colour);
    PangoRectangle ink, logical;
    // Measured again in Pango's fine units, as the whole pixels used for the fitting would be too
    // coarse to centre small text.
    pango_layout_get_extents(layout, &ink, &logical);
    // Centre the letters as drawn, not the line box: capitals sit in the middle.
    const double layoutW = pango_layout_get_width(layout) > 0 ? w : 0;
    const double inkX = ink.x / double(PANGO_SCALE), inkY = ink.y / double(PANGO_SCALE);
    const double inkW = ink.width / double(PANGO_SCALE), inkH = ink.height / double(PANGO_SCALE);
    // A wrapped layout is as wide as the box and Pango centres the lines within it, so it starts
    // at x. An unwrapped one is centred by its ink, taking off the blank space in front of the
    // first letter.
    const double left = layoutW > 0 ? x + (w - layoutW) / 2 : x + (w - inkW) / 2 - inkX;
    cairo_move_to(cr, left, y + (h - inkH) / 2 - inkY);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Runs `draw` in a square box of side `side` centred in a w x h area.
template <typename Draw>
void inSquare(cairo_t* cr, double w, double h, double side, Draw draw)
{
    // For a 100 by 40 area and a side of 33.6 the square starts at 33.2, 3.2. The restore also
    // undoes what the drawing changes, such as a turned axis or a white ink, which is what lets
    // drawGlyph leave such things behind.
    cairo_save(cr);
    cairo_translate(cr, (w - side) / 2, (h - side) / 2);
    cairo_scale(cr, side, side);
    draw();
    cairo_restore(cr);
}

// The app's mark: a rounded square in the brand colour holding a speech
// bubble with a tick, work done in conversation; centred in a wide box.
void drawLogoMark(cairo_t* cr, double w, double h, const IconLook& look)
{
    // The mark stays square and takes the shorter side; in a wide picture the rest remains
    // transparent.
    const double side = std::min(w, h);
    const double x = (w - side) / 2, y = (h - side) / 2;
    roundedRect(cr, x, y, side, side, side * 0.22);
    setColour(cr, look.fill);
    cairo_fill(cr);
    // The tick is cleared out of the bubble inside this group, so once the group is laid over the
    // square its blue shows through the tick. Cleared directly on the surface, the tick would be a
    // hole through the whole mark.
    cairo_push_group(cr);
    cairo_save(cr);
    cairo_translate(cr, x + side * 0.2, y + side * 0.2);
    cairo_scale(cr, side * 0.6, side * 0.6);
    setColour(cr, look.ink);
    roundedRect(cr, 0.02, 0.08, 0.96, 0.68, 0.2);
    cairo_fill(cr);
    cairo_move_to(cr, 0.22, 0.7);
    cairo_line_to(cr, 0.14, 0.96);
    cairo_line_to(cr, 0.48, 0.74);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Nested within the scaled frame, so the clear operator ends here while the scale lasts until
    // the next restore. Both have to be closed before the group is popped.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_move_to(cr, 0.26, 0.42);
    cairo_line_to(cr, 0.44, 0.58);
    cairo_line_to(cr, 0.76, 0.26);
    strokeRound(cr, 0.1);
    cairo_restore(cr);
    cairo_restore(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// A card's picture on a soft blue ground: the directory (a contact list
// beside an organisation chart) or the department groups (the chart with
// its conversation).
void drawIllustration(cairo_t* cr, double w, double h, const IconLook& look)
{
    // Picks the scene: 0 has the contact card on the left and the chart on the right, 1 has them
    // swapped with a chat bubble added, 2 is a notice with a single large shape.
    const int variant = look.variant;
    roundedRect(cr, 0, 0, w, h, std::min(w, h) * 0.06);
    setColour(cr, rgb(0xEAF3FE));
    cairo_fill(cr);
    // The scene is laid out on 240 by 160 units and scaled evenly to fit. At 480 by 160 the factor
    // is the smaller of 2 and 1, and the scene is moved 120 to the right to sit in the middle. The
    // ground has been painted already and fills the full area.
    const double u = std::min(w / 240, h / 160);
    cairo_save(cr);
    cairo_translate(cr, (w - 240 * u) / 2, (h - 160 * u) / 2);
    cairo_scale(cr, u, u);
    if (variant == 2) {
        // A notice: a card with its heading and lines, and the feature's
        // shape large beside it.
        roundedRect(cr, 24, 26, 104, 110, 10);
        setColour(cr, kWhite);
        cairo_fill(cr);
        const Rgb colour = tileColourOf(look.glyph, "");
        // The heading needs round corners at the top only. The plain box from 38 to 50 lies over
        // the lower corners of the rounded one and squares them off where the heading meets the
        // card.
        roundedRect(cr, 24, 26, 104, 24, 10);
        cairo_rectangle(cr, 24, 38, 104, 12);
        setColour(cr, colour);
        cairo_fill(cr);
        setColour(cr, rgb(0xC9D3E0));
        // Lines at 64, 81, 98 and 115, the last one shorter like the end of a text.
        for (int row = 0; row < 4; ++row)
            roundedRect(cr, 36, 64 + row * 17, row == 3 ? 46 : 80, 6, 3);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, 140, 38);
        cairo_scale(cr, 84, 84);
        setColour(cr, colour);
        IconLook shape;
        shape.glyph = look.glyph;
        drawGlyph(cr, shape);
        // Two restores, one for the shape's frame and one for the scene's scale, since this branch
        // leaves early and must hand the context back as it got it.
        cairo_restore(cr);
        cairo_restore(cr);
        return;
    }
    // A card listing three people.
    const double cardX = variant == 0 ? 24 : 128, cardY = 26;
    roundedRect(cr, cardX, cardY, 92, 110, 10);
    setColour(cr, kWhite);
    cairo_fill(cr);
    // Three people at heights 46, 78 and 110, each a coloured disc with a white figure and two
    // bars for name and detail.
    for (int row = 0; row < 3; ++row) {
        const double y = cardY + 20 + row * 32;
        setColour(cr, row == 0 ? kSkyBlue : row == 1 ? kGreen : kOrange);
        circle(cr, cardX + 20, y, 10);
        cairo_fill(cr);
        cairo_save(cr);
        setColour(cr, kWhite);
        // A 16 by 16 box around the centre of the disc, which has a radius of 10 and so shows as a
        // coloured rim around the figure.
        cairo_translate(cr, cardX + 12, y - 8);
        cairo_scale(cr, 16, 16);
        IconLook person;
        person.glyph = Glyph::Person;
        drawGlyph(cr, person);
        cairo_restore(cr);
        setColour(cr, rgb(0xC9D3E0));
        roundedRect(cr, cardX + 36, y - 7, 44, 6, 3);
        roundedRect(cr, cardX + 36, y + 3, 28, 5, 2.5);
        cairo_fill(cr);
    }
    // The organisation chart.
    const double chartX = variant == 0 ? 130 : 20;
    cairo_save(cr);
    cairo_translate(cr, chartX, 40);
    // The chart's unit square is stretched to 90 by 82, so its lines come out slightly thicker in
    // one direction than in the other.
    cairo_scale(cr, 90, 82);
    setColour(cr, variant == 0 ? kSkyBlue : kOrange);
    IconLook chart;
    chart.glyph = Glyph::Department;
    drawGlyph(cr, chart);
    cairo_restore(cr);
    if (variant == 1) {
        // The department's conversation rising from the chart.
        cairo_save(cr);
        // The bubble spans 82 to 126, over the upper right of the chart, and stops just short of
        // the contact card, which starts at 128 in this scene.
        cairo_translate(cr, 82, 6);
        cairo_scale(cr, 44, 40);
        setColour(cr, kTeal);
        IconLook bubble;
        bubble.glyph = Glyph::GroupChat;
        drawGlyph(cr, bubble);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

} // namespace

// Mixes in the bytes one by one, first by exclusive or and then by a multiplication that wraps
// around at 32 bits. Unlike std::hash the result is the same on each platform, and tile colours
// and emoji faces hang on it: a change here gives existing pictures a new look.
std::uint32_t stableHash(const std::string& text)
{
    std::uint32_t hash = 2166136261u;
    // Read as unsigned char, bytes from 0x80 up stay positive. As a signed char they would be
    // widened with ones, and Chinese names would hash differently from one compiler to another.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Finds style, shape, colours and a default size from the words alone. The tests go from special
// styles to plain shapes and the first that matches returns, so their order is the order of
// precedence: a new style has to be put where it neither hides nor is hidden by the others. Labels
// for tiles and plain labels are left to lookOf.
static IconLook lookByWords(const ImageEntry& entry)
{
    IconLook look;
    // Hints replace the words of the name altogether; the two are not mixed. The name still counts
    // in a few places, such as the bracket test and the choice of a face or a tile colour.
    const auto& words = entry.hints.empty() ? entry.words : entry.hints;
    auto square = [&](double side) { look.width = look.height = side; };

    // A square bracket anywhere in the name marks an emoji as well, for names written like "[微笑]".
    if (hasAny(words, kEmojiWords) || entry.name.find('[') != std::string::npos) {
        look.style = IconLook::Style::Emoji;
        look.variant = faceOf(entry.name, words);
        square(24);
        return look;
    }
    if (has(words, "placeholder") || has(words, "loading") || has(words, "zhanwei")) {
        look.style = IconLook::Style::Placeholder;
        square(100);
        return look;
    }
    // Comes before the shape words, so {"pdf", "icon"} is a page in the colour of its type, and
    // {"photo"} on its own a page with a picture on it.
    if (const FileType* type = fileTypeOf(words)) {
        look.style = IconLook::Style::File;
        look.fill = type->colour;
        look.label = std::string(type->label);
        look.glyph = type->word == "photo" ? Glyph::Picture : Glyph::None;
        square(40);
        return look;
    }
    if (has(words, "folder") || has(words, "dir") || has(words, "wenjianjia")) {
        look.style = IconLook::Style::Folder;
        // A folder of one's own carries a person on its front, any other stays plain.
        look.glyph = has(words, "personal") || has(words, "my") || has(words, "person") ? Glyph::Person : Glyph::None;
        square(40);
        return look;
    }
    // The app's mark wherever a logo is asked for: a logo spelt out in
    // letters reads as a placeholder.
    if (has(words, "logo")) {
        look.style = IconLook::Style::Logo;
        look.fill = kBlue;
        look.ink = kWhite;
        square(80);
        return look;
    }
    // A feature card's picture: drawn, never named.
    if (has(words, "illustration")) {
        // Stands before the card test, so a name with both words gets the drawn scene and not the
        // empty white panel.
        look.style = IconLook::Style::Illustration;
        look.variant = has(words, "department") || has(words, "group") ? 1 : 0;
        // Any other feature: its notice with the shape its name gives.
        if (look.variant == 0 && !has(words, "directory") && !has(words, "address"))
            for (auto word = words.rbegin(); word != words.rend() && look.glyph == Glyph::None; ++word)
                for (const auto& g : kGlyphWords)
                    if (g.word == *word && g.glyph != Glyph::Radio) {
                        // Searching from the last word, {"illustration", "attendance"} finds the
                        // clock and becomes a notice with a clock. When no word names a shape the
                        // variant remains 0 and the directory scene is drawn.
                        look.glyph = g.glyph;
                        look.variant = 2;
                        break;
                    }
        look.width = 240;
        look.height = 160;
        return look;
    }
    // A panel stretched between its corners: a plain white card.
    if (has(words, "card")) {
        look.style = IconLook::Style::Label;
        look.card = true;
        look.fill = kWhite;
        square(24);
        return look;
    }
    // Also ahead of the shapes: {"chat", "bg"} is a backdrop the size of a screen, not a speech
    // bubble.
    if (has(words, "bg") || has(words, "background")) {
        look.style = IconLook::Style::Background;
        look.width = 375;
        look.height = 667;
        return look;
    }

    // The last word that names a shape: "plus_icon_assistant" is the
    // assistant, "tab_message_selected" a message.
    // A state word ("selected") is a radio only when nothing else is named.
    for (bool radio : { false, true })
        for (auto word = words.rbegin(); word != words.rend() && look.glyph == Glyph::None; ++word)
            for (const auto& g : kGlyphWords)
                if (g.word == *word && (g.glyph == Glyph::Radio) == radio) {
                    // The words are tried from the last to the first, and the loop over them ends
                    // once a shape is set; the break only leaves the table. In {"check",
                    // "selected"} the first round passes over "selected", a radio word, and finds
                    // the tick. The second round is for radio words and matters when the first
                    // found nothing.
                    look.glyph = g.glyph;
                    look.direction = g.direction;
                    break;
                }
    // A voice bubble's speaker: its waves face away from the bubble's side
    // ("right" for the user's own), as many as the step in its name.
    if (look.glyph == Glyph::Speaker) {
        look.direction = has(words, "right") ? 2 : 0;
        // Three waves unless the name has a step. That is looked up in entry.words even when hints
        // are present: {"right", "laba", "2"} gives a mirrored speaker with two waves.
        look.variant = 3;
        for (const auto& w : entry.words)
            if (w == "1" || w == "2" || w == "3")
                look.variant = w[0] - '0';
    }
    // The table gives an arrow the direction 0, so the turn comes from the other words: {"down",
    // "arrow"} points down. With several such words the last one holds. {"arrow", "down"} does not
    // get here, as "down" is found first and is a chevron.
    if (look.glyph == Glyph::Arrow)
        for (const auto& w : words) {
            if (w == "down") look.direction = 1;
            if (w == "left" || w == "back") look.direction = 2;
            if (w == "up") look.direction = 3;
        }
    // Falls back to the full name when there are no words, so that back() is not called on an
    // empty list.
    const std::string& last = words.empty() ? entry.name : words.back();
    // A radio counts as chosen until a word says otherwise: {"radio"} and {"checked"} are on,
    // {"unchecked"} and {"radio", "normal"} are off.
    if (look.glyph == Glyph::Radio)
        look.on = !hasAny(words, kEmptyWords) && !(words.size() > 1 && last == "n");

    // Avatars and conversation icons are tiles; bar, button and other small
    // icons are bare shapes.
    const bool bar = has(words, "tab") || has(words, "tabbar") || has(words, "nav") || has(words, "navbar")
        || has(words, "btn") || has(words, "button") || has(words, "bar") || has(words, "toolbar");
    const bool avatar = hasAny(words, kAvatarWords);
    // The length is tested first because the second word is looked at. Only the first two words
    // count here: {"plus", "icon", "assistant"} is a tile, {"assistant", "icon", "plus"} is not on
    // this ground.
    const bool conversation = words.size() > 1 && (words[0] == "im" || words[0] == "plus" || words[0] == "contacts")
        && words[1] == "icon";
    const bool people = look.glyph == Glyph::Person || look.glyph == Glyph::Group || look.glyph == Glyph::Building
        || look.glyph == Glyph::Department || look.glyph == Glyph::GroupChat;
    // A bar or button word always prevents a tile. Without one, {"avatar"} is a tile by itself and
    // {"contact", "icon"} is one because of "icon", while {"contact"} alone stays a bare shape.
    if (!bar && (avatar || conversation || (people && has(words, "icon")))) {
        look.style = IconLook::Style::Tile;
        look.fill = tileColourOf(look.glyph, entry.name);
        look.ink = kWhite;
        square(40);
    } else if (look.glyph != Glyph::None) {
        look.style = IconLook::Style::Glyph;
        // Short marks such as "h", "s" or "on" count just at the end of the name, where a state is
        // written.
        const bool selected = kSelectedWords.count(last) > 0 || has(words, "selected") || has(words, "highlighted");
        // The first line that applies decides. A colour in the name beats the state, and the state
        // beats the white of the navigation bar: {"nav", "search", "selected"} is blue, {"nav",
        // "search"} white.
        look.ink = has(words, "white") ? kWhite
            : has(words, "red") ? kRed
            : has(words, "green") ? kGreen
            : has(words, "black") ? kDark
            : has(words, "orange") ? kOrange
            : selected || has(words, "blue") || look.glyph == Glyph::Radio ? kBlue
            : has(words, "nav") || has(words, "navbar") || (look.glyph == Glyph::Chevron && has(words, "back")) ? kWhite
            : kIdleGrey;
        // An empty ring is light grey and this overrides whatever ink was chosen above, a colour
        // from the name included.
        if (look.glyph == Glyph::Radio && !look.on)
            look.ink = rgb(0xB8BFC9);
        square(has(words, "tab") || has(words, "tabbar") ? 28 : 24);
    } else {
        // A colour the name gives ("btn_login_blue") fills the tile.
        look.style = IconLook::Style::Label;
        // With two colours in a name the order blue, red, green, orange decides. Without any the
        // tile is light grey with dark text, since white could not be read on it.
        const bool blue = has(words, "blue"), red = has(words, "red"), green = has(words, "green");
        const bool orange = has(words, "orange");
        look.fill = blue ? kBlue : red ? kRed : green ? kGreen : orange ? kOrange : rgb(0xE4E8EE);
        // "dark": the same colour pressed down.
        if (has(words, "dark"))
            look.fill = { look.fill.r * 0.84, look.fill.g * 0.84, look.fill.b * 0.84 };
        look.ink = blue || red || green || orange ? kWhite : rgb(0x5B6675);
        look.pill = has(words, "pill");
        square(24);
    }
    return look;
}

// Settles the final look in the order in which later facts override earlier ones: default size
// from the words, size in the name, then the entry's own size. The label comes after that, because
// labelOf may use up to three words when the shorter side is at least 60 or the picture is at
// least 2.5 times as wide as high, as 100 by 36 is.
IconLook lookOf(const ImageEntry& entry)
{
    IconLook look = lookByWords(entry);
    // Emoji are numbered, not sized.
    if (double n = sizeInName(entry.name); n > 0 && look.style != IconLook::Style::Emoji)
        look.width = look.height = n;
    // The width alone tells whether the entry carries a size; the height is taken along with it
    // and replaces both a default and a size from the name.
    if (entry.width > 0) {
        look.width = entry.width;
        look.height = entry.height;
    }
    // These never go through labelOf, so words like "pill" or "card" do not end up as text on the
    // backdrop. Of several Chinese hints the last one is shown.
    if (look.pill || look.card) {
        // A plain pill is a bubble's backdrop; one whose line names a
        // caption in Chinese (a priority mark, "紧急") shows it.
        look.label.clear();
        for (const auto& word : entry.hints)
            if (!word.empty() && static_cast<unsigned char>(word[0]) >= 0x80)
                look.label = word;
    } else if (look.style == IconLook::Style::Label || (look.style == IconLook::Style::Tile && look.glyph == Glyph::None))
        look.label = labelOf(entry.hints.empty() ? entry.words : entry.hints,
            std::min(look.width, look.height) >= 60 || look.width >= 2.5 * look.height);
    return look;
}

// Paints a look at width by height units with scale pixels to the unit, on a transparent ground.
// The caller owns the surface returned and releases it with cairo_surface_destroy.
cairo_surface_t* paintIcon(const IconLook& look, double width, double height, double scale)
{
    // Rounded to whole pixels, at least one, so a tiny size still gives a picture: 10.3 at a scale
    // of 2 is 20.6 and becomes 21.
    int pw = std::max(1, static_cast<int>(std::lround(width * scale)));
    int ph = std::max(1, static_cast<int>(std::lround(height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    // From here on all measures are in the units of width and height, and the same code serves
    // each scale.
    cairo_scale(cr, scale, scale);
    const double w = width, h = height, m = std::min(w, h);

    switch (look.style) {
    case IconLook::Style::Glyph:
        setColour(cr, look.ink);
        // A tall arrow pointing down (a hint drawn from a text to a button
        // below it) is a line with its head at the foot: stretched along its
        // middle it stays one line, where a glyph in a square would smear.
        if (look.glyph == Glyph::Arrow && look.direction == 1 && h >= 2 * w) {
            // Thickness and head follow from the width alone, so a longer arrow gains shaft and
            // nothing else. At 20 by 60 the line is 2 wide, the shaft runs from 2 to 58, and the
            // head spreads 6 to each side.
            const double line = w * 0.1;
            const double head = w * 0.3;
            cairo_move_to(cr, w / 2, line);
            cairo_line_to(cr, w / 2, h - line);
            cairo_move_to(cr, w / 2 - head, h - line - head);
            cairo_line_to(cr, w / 2, h - line);
            cairo_line_to(cr, w / 2 + head, h - line - head);
            strokeRound(cr, line);
            break;
        }
        // A dot is the whole picture (badges and marks a few points wide):
        // the margin of the other shapes would shrink it to a speck.
        inSquare(cr, w, h, look.glyph == Glyph::Dot ? m : m * 0.84, [&] { drawGlyph(cr, look); });
        break;
    case IconLook::Style::Tile:
        // Drawn into a group so that the shape's holes show the tile, not
        // what lies below the picture.
        roundedRect(cr, 0, 0, w, h, m * 0.12);
        setColour(cr, look.fill);
        cairo_fill(cr);
        if (look.glyph != Glyph::None) {
            // Popping the group makes it the source, and the paint lays the finished shape over
            // the tile. The ink is set inside the group, since that is where the shape is drawn.
            cairo_push_group(cr);
            setColour(cr, look.ink);
            // A person fills 72% of the tile like a portrait, the other shapes 56%.
            inSquare(cr, w, h, m * (look.glyph == Glyph::Person ? 0.72 : 0.56), [&] { drawGlyph(cr, look); });
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
        } else {
            drawLabel(cr, look.label, w * 0.1, 0, w * 0.8, h, look.ink, m * 0.38, true);
        }
        break;
    case IconLook::Style::Emoji:
        inSquare(cr, w, h, m, [&] { drawFace(cr, look.variant); });
        break;
    case IconLook::Style::Placeholder:
        // The ground covers the whole surface without rounded corners; the picture sign stands in
        // the middle at 42% of the shorter side.
        setColour(cr, rgb(0xEEF0F3));
        cairo_paint(cr);
        setColour(cr, rgb(0xC6CCD5));
        inSquare(cr, w, h, m * 0.42, [&] {
            IconLook picture;
            picture.glyph = Glyph::Picture;
            drawGlyph(cr, picture);
        });
        break;
    case IconLook::Style::File: {
        // The page takes its size from the shorter side and is centred, so it keeps its
        // proportions in a picture of any shape.
        const double pageW = m * 0.74, pageH = m * 0.92, x = (w - pageW) / 2, y = (h - pageH) / 2;
        const double fold = pageW * 0.3;
        pageOutline(cr, x, y, pageW, pageH, fold);
        setColour(cr, look.fill);
        cairo_fill(cr);
        // The triangle below the cut corner is the paper folded over. White at 45% lets the page
        // colour through, so it becomes a lighter tone of whatever colour the file type has.
        cairo_move_to(cr, x + pageW - fold, y);
        cairo_line_to(cr, x + pageW - fold, y + fold);
        cairo_line_to(cr, x + pageW, y + fold);
        cairo_close_path(cr);
        setColour(cr, kWhite, 0.45);
        cairo_fill(cr);
        if (look.glyph != Glyph::None) {
            setColour(cr, kWhite);
            cairo_save(cr);
            cairo_translate(cr, x + pageW * 0.18, y + pageH * 0.4);
            cairo_scale(cr, pageW * 0.64, pageW * 0.64);
            IconLook picture;
            picture.glyph = look.glyph;
            drawGlyph(cr, picture);
            cairo_restore(cr);
        } else {
            // The text sits in the lower part of the page, clear of the fold. Labels longer than
            // three letters start smaller: "PAGES" at 26% of the page width, "PDF" at 32%.
            // drawLabel shrinks them further if need be.
            drawLabel(cr, look.label, x + pageW * 0.08, y + pageH * 0.42, pageW * 0.84, pageH * 0.46, kWhite,
                pageW * (look.label.size() > 3 ? 0.26 : 0.32), true);
        }
        break;
    }
    case IconLook::Style::Folder: {
        const double fw = m * 0.92, fh = m * 0.72, x = (w - fw) / 2, y = (h - fh) / 2;
        // The tab is painted first in a darker tone; the front starts 14% lower and covers its
        // lower part, so the tab peeps out at the top left.
        roundedRect(cr, x, y, fw * 0.44, fh * 0.3, m * 0.05);
        setColour(cr, rgb(0xE9A72E));
        cairo_fill(cr);
        roundedRect(cr, x, y + fh * 0.14, fw, fh * 0.86, m * 0.06);
        setColour(cr, rgb(0xF7C548));
        cairo_fill(cr);
        if (look.glyph != Glyph::None) {
            setColour(cr, kWhite);
            cairo_save(cr);
            cairo_translate(cr, x + fw * 0.32, y + fh * 0.3);
            cairo_scale(cr, fw * 0.36, fw * 0.36);
            drawGlyph(cr, look);
            cairo_restore(cr);
        }
        break;
    }
    case IconLook::Style::Background: {
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.93, 0.95, 0.98);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.86, 0.90, 0.95);
        // cairo_set_source takes a reference of its own, so the pattern can be released right
        // after painting while the context may still hold it.
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        cairo_pattern_destroy(gradient);
        break;
    }
    case IconLook::Style::Logo:
        drawLogoMark(cr, w, h, look);
        break;
    case IconLook::Style::Illustration:
        drawIllustration(cr, w, h, look);
        break;
    case IconLook::Style::Label:
        // A pill's radius is half the shorter side, which makes its ends round. Other labels use
        // 20% but at most 8: 4.8 for a side of 24, and 8 from 40 upwards.
        roundedRect(cr, 0, 0, w, h, look.pill ? m / 2 : std::min(m * 0.2, 8.0));
        setColour(cr, look.fill);
        if (look.card) {
            cairo_fill(cr);
            // One device pixel is 1 / scale units. Moved in by half a pixel, the hairline covers
            // the outermost pixels exactly instead of being smeared over two: at a scale of 2 that
            // is an inset of 0.25 and a line of 0.5.
            roundedRect(cr, 0.5 / scale, 0.5 / scale, w - 1 / scale, h - 1 / scale, std::min(m * 0.2, 8.0));
            setColour(cr, rgb(0xD5DAE1));
            cairo_set_line_width(cr, 1 / scale);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
        // The largest text size is half the height, but no more than 30% of the width or 9,
        // whichever is larger. A 24 by 24 label starts at 9, a 100 by 36 one at 18. Blank pills
        // and cards skip the text.
        if (!look.label.empty())
            drawLabel(cr, look.label, w * 0.08, 0, w * 0.84, h, look.ink, std::min(h * 0.5, std::max(w * 0.3, 9.0)), false);
        break;
    }
    // The context goes, but the surface keeps its own reference and lives on. The flush completes
    // pending drawing, so the caller can read the pixels directly.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

} // namespace bundleimages
