#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "contacts/Contact.h"

// A read-only list of contacts: either a list of its own, or chosen entries
// of a list it shares with others. The whole-directory search hands out the
// second kind: a keystroke that matches every member of a large organisation
// then costs a row number per member, not a pointer copied per member, and
// one handle keeps the directory's rows alive for as long as a screen shows
// them.
class SharedContactList {
public:
    using value_type = std::shared_ptr<Contact>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::shared_ptr<Contact>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        const_iterator(const SharedContactList* list, std::size_t at) : list_(list), at_(at) { }
        reference operator*() const { return (*list_)[at_]; }
        pointer operator->() const { return &(*list_)[at_]; }
        reference operator[](difference_type n) const { return (*list_)[at_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { auto before = *this; ++at_; return before; }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { auto before = *this; --at_; return before; }
        const_iterator& operator+=(difference_type n) { at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        const SharedContactList* list_ = nullptr;
        std::size_t at_ = 0;
    };
    using iterator = const_iterator;

    SharedContactList() = default;
    explicit SharedContactList(Contact::List own) : own_(std::move(own)) { }
    // The entries of `shared` at the given places, in their order.
    SharedContactList(std::shared_ptr<const Contact::List> shared, std::vector<std::uint32_t> places)
        : shared_(std::move(shared)), places_(std::move(places))
    {
    }

    std::size_t size() const { return shared_ ? places_.size() : own_.size(); }
    bool empty() const { return size() == 0; }
    const value_type& operator[](std::size_t i) const { return shared_ ? (*shared_)[places_[i]] : own_[i]; }
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

    // Drops the contacts the predicate (called with the list's pointers,
    // which may be null) holds for; the others keep their order.
    template <class Predicate>
    void eraseIf(Predicate&& drop)
    {
        if (!shared_) {
            std::erase_if(own_, drop);
            return;
        }
        std::erase_if(places_, [&](std::uint32_t place) { return drop((*shared_)[place]); });
    }
    // A list of its own of the same contacts.
    Contact::List toList() const
    {
        return shared_ ? Contact::List(begin(), end()) : own_;
    }

private:
    Contact::List own_;
    std::shared_ptr<const Contact::List> shared_;
    std::vector<std::uint32_t> places_;
};
