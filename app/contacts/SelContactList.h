#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"

class Contact;
class OAProfileIconRectView;

// The strip of picked contacts under a picker's list: one avatar tile per
// contact, in the order they were added, side by side and scrolling
// sideways. A tap on a tile takes its contact out: the owner hears of it
// through OnRemoveContact, the strip drops the tile itself. The owner holds
// the selection; the strip only shows it. Main thread only.
class SelContactList : public platform::ScrollView {
public:
    static constexpr const char* kTileInterface = "OAProfileIconRectView";
    static constexpr double kTileWidth = 56;
    static constexpr double kTileHeight = 60;

    // Registers the tile's interface file (once).
    static void registerTileInterface();
    explicit SelContactList(platform::Rect frame = {});

    // A tile for the contact at the right end.
    void addContact(const std::shared_ptr<Contact>& contact);
    // The first tile whose contact equals this one; nothing when none does.
    void removeContact(const std::shared_ptr<Contact>& contact);
    void removeAll();
    void scrollToContact(const std::shared_ptr<Contact>& contact);

    std::function<void(const std::shared_ptr<Contact>&)> OnRemoveContact;
    void setOnRemoveContact(std::function<void(const std::shared_ptr<Contact>&)> block) { OnRemoveContact = std::move(block); }

    const std::vector<std::shared_ptr<OAProfileIconRectView>>& allviews() const { return allviews_; }

    void addContactView(const std::shared_ptr<OAProfileIconRectView>& tile);
    void removeContactView(const std::shared_ptr<OAProfileIconRectView>& tile);
    void relayout(long index);

private:
    long indexOf(const std::shared_ptr<Contact>& contact) const;

    std::vector<std::shared_ptr<OAProfileIconRectView>> allviews_;
};
