// A progress bar on stderr for the long operations (buffer fetch, buffer limits get, backup
// --limits, buffer start --wait), redrawn in place as the work goes on.
#ifndef KVX7CTL_PROGRESS_H
#define KVX7CTL_PROGRESS_H

#include <cstddef>
#include <string>

namespace kvx7ctl {

class Progress {
public:
    // unit: what is counted, in the singular ("point"); total 0 draws the count alone.
    Progress(bool shown, std::string label, std::size_t total, std::string unit);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // "buffer fetch OUT1 (normal) [###############               ] 50% 500/1000 points"
    void Update(std::size_t done);
    // Counts this many more done.
    void Advance(std::size_t count) { Update(done_ + count); }
    // Ends the bar's line, so that a message that follows starts on its own.
    void Finish();

private:
    bool shown_;
    std::string label_;
    std::size_t total_;
    std::string unit_;
    std::size_t done_ = 0;
    bool drawn_ = false;
};

bool StderrIsTerminal();

}  // namespace kvx7ctl

#endif  // KVX7CTL_PROGRESS_H
