// Which objects of a scene changed in a way that a cache of the scene must see: moved (or an
// ancestor moved), switched on or off, re-parented, given a component, made, destroyed, or
// had their collider or mesh data changed in place (code that edits those fields calls
// GameObject::note_change()).
//
// The physics world is the reader: instead of walking every object of the scene each frame to
// find what changed (a level's thousands of static pieces never do), it reads the objects
// noted since its last look. A reader opens at the end of the log, having looked at the whole
// scene once; every note after that reaches it exactly once or more, never zero times.
//
// Each object is listed at most once until some reader has read past its entry, so a body
// moved every frame costs one entry a frame, however often its transform is set. With no
// reader open nothing is kept. The log and its readers may outlive the scene in either order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Id.h"

namespace rb {

class ChangeLog {
public:
    static constexpr uint64_t k_never = UINT64_MAX;

    class Reader {
    public:
        ~Reader() { log_->close(*this); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        // Calls f(Id) for every object noted since the last read (an Id may read as gone).
        template <class F>
        void read(F&& f) {
            log_->read(*this, f);
        }

    private:
        friend class ChangeLog;
        Reader(std::shared_ptr<ChangeLog> log, uint64_t at) : log_(std::move(log)), cursor_(at) {}
        std::shared_ptr<ChangeLog> log_;
        uint64_t cursor_;
    };

    static std::unique_ptr<Reader> open(const std::shared_ptr<ChangeLog>& log) {
        std::unique_ptr<Reader> r(new Reader(log, log->end()));
        log->readers_.push_back(r.get());
        log->floor_ = std::max(log->floor_, log->end());
        return r;
    }

    // `noted_at` is the object's own record of where it was last listed.
    void note(Id id, uint64_t& noted_at) {
        if (readers_.empty()) return;
        if (noted_at != k_never && noted_at >= floor_) return;  // still unread by every reader
        noted_at = end();
        entries_.push_back(id);
    }

    size_t pending() const { return entries_.size(); }

private:
    uint64_t end() const { return base_ + entries_.size(); }

    template <class F>
    void read(Reader& r, F& f) {
        const uint64_t stop = end();
        // f may note further objects (a body written back moves its object): those come
        // after `stop` and are read next time.
        for (uint64_t i = r.cursor_; i < stop; ++i) f(entries_[static_cast<size_t>(i - base_)]);
        r.cursor_ = stop;
        floor_ = std::max(floor_, stop);
        trim();
    }

    void close(Reader& r) {
        readers_.erase(std::remove(readers_.begin(), readers_.end(), &r), readers_.end());
        trim();
    }

    // Drops what every reader has read.
    void trim() {
        uint64_t low = end();
        for (const Reader* r : readers_) low = std::min(low, r->cursor_);
        const size_t done = static_cast<size_t>(low - base_);
        if (done == 0 || (done < 256 && done < entries_.size())) return;
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(done));
        base_ = low;
    }

    std::vector<Id> entries_;
    uint64_t base_ = 0;   // the position of entries_[0] since the log began
    uint64_t floor_ = 0;  // the furthest any reader has read
    std::vector<Reader*> readers_;
};

}  // namespace rb
