#pragma once
#include "ImageNameList.h"

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace bundleimages {

// The shapes a name can ask for by one of its words.
enum class Glyph {
    None, Chevron, Arrow, Plus, Cross, Check, Radio, Search, Camera, Bubble, Person, Group, Gear,
    Phone, Pin, Document, Approval, Picture, Mic, Video, Bell, Calendar, Mail, Star, Heart, Home,
    More, Pencil, Share, Refresh, Download, Upload, Lock, Clock, Trash, Checklist, Megaphone,
    Chart, Bulb, Scan, Briefcase, Grid, Info, Warning, Question, Keyboard, Building, Eye, Smiley,
    Speaker, Copy, Department, GroupChat, Dot, At, Play, Pause,
};

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// How one name is drawn, worked out from its words alone.
struct IconLook {
    enum class Style {
        Glyph,       // the shape in one colour on a clear ground (bar and button icons)
        Tile,        // the shape in white on a coloured rounded square (avatars, conversation icons)
        Emoji,       // a yellow face
        Placeholder, // a picture shape on light grey: a photo still loading
        File,        // a page in its type's colour with the type written on it
        Folder,
        Background,  // a soft light fill
        Label,       // nothing recognisable: a neutral tile with a short label
        Logo,        // the app's mark: never its name written out
        Illustration, // a feature card's picture (variant: 0 the directory, 1 department groups, 2 a notice and the glyph)
    };
    Style style = Style::Label;
    Glyph glyph = Glyph::None;
    int direction = 0;    // chevrons and arrows: 0 right, 1 down, 2 left, 3 up
    bool on = true;       // radios: checked or empty
    Rgb ink;              // the shape's colour
    Rgb fill;             // the tile's, page's or face's colour
    std::string label;    // the label tile's and the file page's text
    int variant = 0;      // which face
    bool pill = false;    // label tiles: fully rounded ends and no text (badges)
    bool card = false;    // label tiles: white with a hairline edge and no text (panels)
    double width = 24;    // points, when the list line gives no size
    double height = 24;
};

IconLook lookOf(const ImageEntry& entry);

// The picture at `scale` pixels per point (ARGB32, premultiplied); the caller
// destroys it.
cairo_surface_t* paintIcon(const IconLook& look, double width, double height, double scale);

// Stable across runs and machines (FNV-1a), unlike std::hash.
std::uint32_t stableHash(const std::string& text);

} // namespace bundleimages
