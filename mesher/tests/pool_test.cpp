#include "mesher/pool.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

struct Counted {
    static inline int alive = 0;
    int value;
    explicit Counted(int v) : value(v) {
        if (v < 0)
            throw std::invalid_argument("negative");
        ++alive;
    }
    ~Counted() { --alive; }
};

TEST(Pool, ReleasedSlotsAreReusedAndObjectsDestroyed) {
    trimora::Pool<Counted, 4> pool;
    std::set<Counted *> made;
    for (int k = 0; k < 10; ++k)  // more than two blocks
        made.insert(pool.make(k));
    EXPECT_EQ(made.size(), 10u);
    EXPECT_EQ(Counted::alive, 10);

    Counted *gone = *made.begin();
    pool.release(gone);
    made.erase(gone);
    EXPECT_EQ(Counted::alive, 9);
    // A constructor that throws gives its slot back, so the next object still gets it.
    EXPECT_THROW(pool.make(-1), std::invalid_argument);
    Counted *again = pool.make(42);
    EXPECT_EQ(again, gone);
    EXPECT_EQ(again->value, 42);
    made.insert(again);

    for (Counted *c : made)
        pool.release(c);
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
