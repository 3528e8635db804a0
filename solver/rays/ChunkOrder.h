#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Tallies of a parallel pass added up in the order of its chunks, whatever
// order the threads finish them in, so that the sums are the same bit for bit
// on any number of threads. A thread fills one record per chunk (Take) and
// hands it in when the chunk is done (Hand); a record is added (by the add
// function given to Hand) only once every chunk before it has been added, and
// is then kept for reuse. Records of chunks that were skipped (a
// stopped pass) leave gaps that Flush closes, after the parallel loop.
//
// Record needs a Clear() that empties it for the next chunk.
template <typename Record>
class TChunkOrder {
  public:
    // Forgets every record; the first chunk is chunk 0.
    void Begin() {
        std::lock_guard<std::mutex> guard(lock);
        next = 0;
        pending.clear();
    }

    // An empty record: a used one, cleared outside the lock, when there is
    // one, else make().
    template <typename Make>
    std::unique_ptr<Record> Take(Make &&make) {
        std::unique_ptr<Record> record;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!spare.empty()) {
                record = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!record)
            return make();
        record->Clear();
        return record;
    }

    // Chunk k's record; adds it and every waiting record behind it that has
    // its turn now.
    template <typename Add>
    void Hand(std::int64_t chunk, std::unique_ptr<Record> record, Add &&add) {
        std::lock_guard<std::mutex> guard(lock);
        pending.emplace(chunk, std::move(record));
        for (auto at = pending.begin(); at != pending.end() && at->first == next; at = pending.begin()) {
            add(*at->second);
            spare.push_back(std::move(at->second));
            pending.erase(at);
            ++next;
        }
    }

    // Adds what is still waiting, in chunk order (after the parallel loop).
    template <typename Add>
    void Flush(Add &&add) {
        std::lock_guard<std::mutex> guard(lock);
        for (auto &[chunk, record] : pending) {
            add(*record);
            spare.push_back(std::move(record));
        }
        pending.clear();
    }

  private:
    std::mutex lock;
    std::int64_t next = 0;
    std::map<std::int64_t, std::unique_ptr<Record>> pending;
    std::vector<std::unique_ptr<Record>> spare;
};
