/*
 * Draws a count of finished work on stderr, rewriting one line in place. Each Update stores the
 * count and, when shown, starts with a carriage return and leaves the line open; Finish then ends
 * it, at the latest from the destructor. ShowsProgress decides whether drawing is wanted, where an
 * explicit request outweighs quiet, JSON and a stderr that is no terminal.
 */
#include "progress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "commands.h"

namespace kvx7ctl {

bool StderrIsTerminal() {
#ifdef _WIN32
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

bool ShowsProgress(const Context& context, bool asked) { return asked || (StderrIsTerminal() && !context.quiet && !context.json); }

Progress::Progress(bool shown, std::string label, std::size_t total, std::string unit)
    : shown_(shown), label_(std::move(label)), total_(total), unit_(std::move(unit)) {}

Progress::~Progress() { Finish(); }

void Progress::Update(std::size_t done) {
    done_ = done;
    if (!shown_) {
        return;
    }
    const std::string units = unit_ + (total_ == 1 ? "" : "s");
    if (total_ == 0) {
        std::cerr << '\r' << label_ << ' ' << done << ' ' << unit_ << (done == 1 ? "" : "s") << std::flush;
    } else {
        constexpr std::size_t kBar = 30;
        // Clamping done keeps filled within kBar, so the padding length cannot wrap below zero.
        // Division rounds down: 999 of 1000 gives 29 marks and 99%.
        const std::size_t filled = std::min(done, total_) * kBar / total_;
        const std::size_t percent = std::min(done, total_) * 100 / total_;
        std::cerr << '\r' << label_ << " [" << std::string(filled, '#') << std::string(kBar - filled, ' ') << "] " << percent << "% " << done
                  << '/' << total_ << ' ' << units << std::flush;
    }
    drawn_ = true;
}

void Progress::Finish() {
    if (shown_ && drawn_) {
        std::cerr << '\n';
        drawn_ = false;
    }
}

}  // namespace kvx7ctl
