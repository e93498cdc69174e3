#pragma once

#include <cstddef>
#include <deque>
#include <optional>

// A first-in first-out list of roll angles (radians), oldest first.
class RollSampleQueue {
public:
    // Appends at the tail.
    void enqueue(double angle) { m_angles.push_back(angle); }
    // Takes the head off and returns it; nothing when the list is empty.
    std::optional<double> dequeue();

    std::size_t count() const { return m_angles.size(); }
    double objectAtIndex(std::size_t index) const { return m_angles.at(index); }

private:
    std::deque<double> m_angles;
};

// The one list of the process, shared by every engine; main thread only. An engine replaces
// it with a new empty list when it is made.
RollSampleQueue& rollSampleQueue();
