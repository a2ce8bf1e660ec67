// Where an output file ends up and what happens when writing it fails: a file size limit that makes
// every write beyond it fail (with SIGXFSZ ignored, or as `ulimit -f` sets it), the standard error
// stream caught where that limit does not reach, a named pipe read by another thread (whole, or only
// its start), and the two signals a failed write can raise at their default action.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace zen_test {

// While it lives, a write that would make any file of the process longer than the limit fails
// (EFBIG) instead of raising SIGXFSZ. The earlier limit and signal action come back at the end.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes)
    {
        ::sigaction(SIGXFSZ, nullptr, &old_action_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, nullptr);
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        rlimit limited = old_limit_;
        limited.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~file_size_limit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        ::sigaction(SIGXFSZ, &old_action_, nullptr);
    }
    file_size_limit(const file_size_limit &) = delete;
    file_size_limit &operator=(const file_size_limit &) = delete;
    bool active() const { return active_; }

private:
    struct sigaction old_action_ {};
    rlimit old_limit_ {};
    bool active_ = false;
};

// The standard error stream caught in a pipe, which no file size limit cuts short (the capture of
// GoogleTest writes a file). Holds what a pipe holds, 64 KiB, which the messages of a run stay under.
class stderr_in_pipe {
public:
    stderr_in_pipe()
    {
        std::fflush(stderr);
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            return;
        read_end_ = ends[0];
        saved_ = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
    }
    ~stderr_in_pipe() { (void)take(); }
    stderr_in_pipe(const stderr_in_pipe &) = delete;
    stderr_in_pipe &operator=(const stderr_in_pipe &) = delete;

    // Puts the stream back and returns what was written to it.
    std::string take()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
            char chunk[4096];
            for (ssize_t n; (n = ::read(read_end_, chunk, sizeof chunk)) > 0;)
                text_.append(chunk, static_cast<size_t>(n));
            ::close(read_end_);
            read_end_ = -1;
        }
        return text_;
    }

private:
    int read_end_ = -1;
    int saved_ = -1;
    std::string text_;
};

// A named pipe at path whose reader, another thread, takes everything written to it. A second link
// to the pipe, in keep_directory (same file system, another folder, so the pipe's own folder holds
// nothing else), lets take() release a reader still waiting when the pipe's name was replaced and
// no writer ever came: the test then sees an empty text instead of hanging.
class fifo_reader {
public:
    fifo_reader(const std::string &path, const std::string &keep_directory)
        : path_(path)
        , keep_(keep_directory + "/kept-pipe")
    {
        made_ = ::mkfifo(path.c_str(), 0600) == 0 && ::link(path.c_str(), keep_.c_str()) == 0;
        if (made_)
            reader_ = std::thread([this] { read_all(); });
    }
    ~fifo_reader() { (void)take(); }
    fifo_reader(const fifo_reader &) = delete;
    fifo_reader &operator=(const fifo_reader &) = delete;

    bool made() const { return made_; }
    // Everything read, once no writer is left.
    std::string take()
    {
        if (!reader_.joinable())
            return text_;
        // A writer that opens and closes again ends a wait in the reader's open; before the reader
        // got that far, the open fails and is tried again.
        while (!done_) {
            const int wake = ::open(keep_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (wake >= 0)
                ::close(wake);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reader_.join();
        return text_;
    }

private:
    void read_all()
    {
        const int fd = ::open(keep_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            done_ = true;
            return;
        }
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0)
                text_.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        ::close(fd);
        done_ = true;
    }

    std::string path_;
    std::string keep_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::string text_;
    std::thread reader_;
};

// While it lives, SIGPIPE and SIGXFSZ have their default action, which ends the process: a writer
// that lets either reach the process is caught by the test ending. The earlier actions come back at
// the end.
class signals_at_default {
public:
    signals_at_default()
    {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &fallback, &old_pipe_);
        ::sigaction(SIGXFSZ, &fallback, &old_size_);
    }
    ~signals_at_default()
    {
        ::sigaction(SIGPIPE, &old_pipe_, nullptr);
        ::sigaction(SIGXFSZ, &old_size_, nullptr);
    }
    signals_at_default(const signals_at_default &) = delete;
    signals_at_default &operator=(const signals_at_default &) = delete;

private:
    struct sigaction old_pipe_ {};
    struct sigaction old_size_ {};
};

// A file size limit as `ulimit -f` sets it: a write beyond it raises SIGXFSZ, whose default action
// ends the process, unless the writer holds the signal off. The earlier limit comes back at the end.
class raw_file_size_limit {
public:
    explicit raw_file_size_limit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        rlimit limited = old_limit_;
        limited.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~raw_file_size_limit() { ::setrlimit(RLIMIT_FSIZE, &old_limit_); }
    raw_file_size_limit(const raw_file_size_limit &) = delete;
    raw_file_size_limit &operator=(const raw_file_size_limit &) = delete;
    bool active() const { return active_; }

private:
    rlimit old_limit_ {};
    bool active_ = false;
};

// A named pipe at path whose reader, another thread, takes the first `bytes` bytes written to it and
// goes away, as `head -c` does: later writes find no reader.
class leaving_pipe_reader {
public:
    leaving_pipe_reader(const std::string &path, size_t bytes)
        : path_(path)
    {
        made_ = ::mkfifo(path.c_str(), 0600) == 0;
        if (made_)
            reader_ = std::thread([this, bytes] { read_some(bytes); });
    }
    // A reader still waiting in its open, because no writer came, is released by one that opens and
    // closes again.
    ~leaving_pipe_reader()
    {
        if (!reader_.joinable())
            return;
        while (!done_) {
            const int wake = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (wake >= 0)
                ::close(wake);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reader_.join();
    }
    leaving_pipe_reader(const leaving_pipe_reader &) = delete;
    leaving_pipe_reader &operator=(const leaving_pipe_reader &) = delete;

    bool made() const { return made_; }
    // What the reader took, once it has gone.
    std::string taken()
    {
        if (reader_.joinable())
            reader_.join();
        return text_;
    }

private:
    void read_some(size_t bytes)
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        char chunk[4096];
        while (fd >= 0 && text_.size() < bytes) {
            const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, bytes - text_.size()));
            if (n > 0)
                text_.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        if (fd >= 0)
            ::close(fd);
        done_ = true;
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::string text_;
    std::thread reader_;
};

} // namespace zen_test
