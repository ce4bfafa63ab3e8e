/*
 * Polls the events in list order and takes only the first signal it finds, so events further on
 * stay signalled for the next poll.
 */
#include "platform/system/qim_event.h"

namespace qim::platform {

int PollEvents(const std::vector<CEvent *> &events)
{
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i] && events[i]->TryWait())
            return static_cast<int>(i);
    return -1;
}

} // namespace qim::platform
