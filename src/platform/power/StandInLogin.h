#pragma once
// For tests: a stand-in for the login manager on a private bus. It takes
// the name and object of the real one, hands out a lock for every inhibitor
// request and notes it, tells whether each lock is still held by its
// taker, and announces sleep and wake as the real one does. A hung one
// takes the name and notes every request, and answers none.
#include <memory>
#include <string>
#include <vector>

namespace power_detail {
class LoginManagerObject;
}

struct InhibitRequest {
    std::string what;  // "sleep", ...
    std::string who;
    std::string why;
    std::string mode;  // "block" or "delay"
};

class StandInLogin {
public:
    enum class Manner {
        Answers,      // a lock for every request
        NeverAnswers  // hung: requests noted and left waiting
    };

    explicit StandInLogin(const std::string& busAddress, Manner manner = Manner::Answers);
    ~StandInLogin();
    StandInLogin(const StandInLogin&) = delete;
    StandInLogin& operator=(const StandInLogin&) = delete;

    // Holds the login manager's name on the bus.
    bool Registered() const;
    // Every inhibitor request so far, in order.
    std::vector<InhibitRequest> Requests() const;
    // How many of the locks handed out in the mode ("block", "delay") their
    // taker still holds.
    int Held(const std::string& mode) const;
    // PrepareForSleep(true): the system is about to sleep; (false): it has woken.
    void PrepareForSleep(bool start);

private:
    std::string m_name;
    bool m_registered = false;
    std::unique_ptr<power_detail::LoginManagerObject> m_object;
};
