#pragma once
// Modal questions and messages for the user, reached through the main-thread
// dispatcher so any thread may ask.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    // The front-most Yes/No question; true only for Yes. Runs on the main thread.
    virtual bool askYesNo(const std::string& text) = 0;
    // A modal message (the error box). Runs on the main thread.
    virtual void showMessage(const std::string& text) = 0;
};

// Answers from a script, records every question and message (tests). When the
// script is exhausted the answer is No, the safe choice.
class ScriptedPrompt final : public UserPrompt {
public:
    void scriptAnswers(std::initializer_list<bool> answers);
    bool askYesNo(const std::string& text) override;
    void showMessage(const std::string& text) override;
    std::vector<std::string> questions() const;
    std::vector<std::string> messages() const;

private:
    mutable std::mutex lock_;
    std::deque<bool> answers_;
    std::vector<std::string> questions_;
    std::vector<std::string> messages_;
};

// The installed prompt (a ScriptedPrompt with no answers until one is installed:
// nobody is there to say Yes). The caller keeps an installed prompt alive.
UserPrompt& userPrompt();
void setUserPrompt(UserPrompt* prompt);

// Asks through the dispatcher, from any thread.
bool askYesNoOnMainThread(const std::string& text);
void showMessageOnMainThread(const std::string& text);

}  // namespace platform
