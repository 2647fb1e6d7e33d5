/*
 * Keeps entries in insertion order in a vector, with a hash map from each case-folded key to its
 * entry's position in that vector. Lookups go through the map, while iteration and At go through
 * the vector. Each entry keeps the key as it was given, but only the folded form is indexed. Add
 * and Remove each update both containers so that the map's positions stay exact.
 */
#pragma once

#include "platform/Text.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zv {

// Text key compared without regard to (ASCII) letter case.
inline std::string FoldKey(const std::string& key) {
    return LowerAscii(key);
}

// An ordered collection keyed by text, keys compared without regard to case.
template <typename T> class KeyedCollection {
  public:
    using Entry = std::pair<std::string, T>;

    size_t Count() const { return items_.size(); }
    bool Contains(const std::string& key) const { return index_.count(FoldKey(key)) != 0; }

    T* Find(const std::string& key) {
        auto it = index_.find(FoldKey(key));
        // The pointer points into the vector, so any later Add or Remove that reallocates or
        // shifts it leaves the pointer dangling.
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    const T* Find(const std::string& key) const {
        auto it = index_.find(FoldKey(key));
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }

    // False (and nothing added) when the key is already present.
    bool Add(const std::string& key, T value) {
        // The map entry is made first, holding the position the new entry is about to take. A key
        // differing only in case, such as "Name" after "NAME", fails here and leaves the vector
        // untouched.
        if (!index_.emplace(FoldKey(key), items_.size()).second)
            return false;
        items_.emplace_back(key, std::move(value));
        return true;
    }

    bool Remove(const std::string& key) {
        auto it = index_.find(FoldKey(key));
        if (it == index_.end())
            return false;
        // Erasing shifts every later entry down by one, so stored positions above the removed one
        // drop by one. For example, removing position 1 of 4 turns the stored 2 and 3 into 1 and
        // 2.
        size_t position = it->second;
        index_.erase(it);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto& entry : index_) {
            if (entry.second > position)
                --entry.second;
        }
        return true;
    }

    void Clear() {
        items_.clear();
        index_.clear();
    }

    typename std::vector<Entry>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return items_.end(); }
    // Throws std::out_of_range for a position at or past Count.
    const Entry& At(size_t position) const { return items_.at(position); }

  private:
    std::vector<Entry> items_;
    std::unordered_map<std::string, size_t> index_;
};

} // namespace zv
