#include "camera/RollSampleQueue.h"

std::optional<double> RollSampleQueue::dequeue() {
    if (m_angles.empty()) {
        return std::nullopt;
    }
    const double head = m_angles.front();
    m_angles.pop_front();
    return head;
}

RollSampleQueue& rollSampleQueue() {
    static RollSampleQueue queue;
    return queue;
}
