#pragma once

namespace zuvo::ui {

// The hourglass for long work on the user-interface thread: the busy cursor while the object lives,
// the previous cursor again when it goes, also when the work throws. Nested ones keep the busy
// cursor until the outermost ends.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace zuvo::ui
