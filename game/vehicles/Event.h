#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace game {

// An event: a list of subscriber callbacks. Subscribing returns an id for
// unsubscribing. Raising calls the subscribers in order of subscription; a subscriber
// removed while the event is being raised is not called any more, one added then
// waits for the next raise.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int subscribe(Handler h) {
        int id = ++lastId_;
        handlers_.push_back({id, std::move(h)});
        return id;
    }
    void unsubscribe(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    bool empty() const { return handlers_.empty(); }
    size_t size() const { return handlers_.size(); }

    void raise(Args... args) {
        std::vector<Entry> snapshot = handlers_;
        for (auto& e : snapshot) {
            bool still = std::any_of(handlers_.begin(), handlers_.end(), [&](const Entry& h) { return h.id == e.id; });
            if (still) e.fn(args...);
        }
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    int lastId_ = 0;
};

}  // namespace game
