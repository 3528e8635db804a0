#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace trimora {

// Objects of one type in blocks of BlockSize, freed together with the pool. A
// released slot goes to the next object made, so a mesh that deletes and creates
// cells reuses its memory, and no object carries an allocator header. Every
// object must be released before the pool dies.
template <typename T, std::size_t BlockSize = 4096>
class Pool {
public:
    Pool() = default;
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    template <typename... Args>
    T *make(Args &&...args) {
        Slot *slot = take();
        try {
            return new (slot->bytes) T(std::forward<Args>(args)...);
        } catch (...) {
            give_back(slot);
            throw;
        }
    }

    void release(T *object) {
        object->~T();
        give_back(reinterpret_cast<Slot *>(object));
    }

private:
    union Slot {
        Slot *next;
        alignas(T) unsigned char bytes[sizeof(T)];
    };

    Slot *take() {
        if (Slot *s = free_) {
            free_ = s->next;
            return s;
        }
        if (blocks_.empty() || used_ == BlockSize) {
            // Not value-initialised: the slots are written when they are taken.
            blocks_.push_back(std::unique_ptr<Slot[]>(new Slot[BlockSize]));
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }

    void give_back(Slot *s) {
        s->next = free_;
        free_ = s;
    }

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::size_t used_ = 0;
    Slot *free_ = nullptr;
};

}  // namespace trimora
