// SPDX-License-Identifier: Apache-2.0
#include "explorer_requests.h"

#include <cctype>

namespace {

// Turns fuzz text into a session of HTTP-like requests and writes a session back as such text. The
// parser walks the text once through Lines, taking the request line, the headers up to a blank
// line and then the body. It rejects nothing: malformed parts become empty fields or are skipped,
// so any input gives a session.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return s.substr(begin, s.find_last_not_of(" \t") + 1 - begin);
}

// A cursor over text it only refers to, so the string must outlive it. At the end, Next returns an
// empty line, which also ends the header loop of a cut-off request.
class Lines {
  public:
    explicit Lines(const std::string& text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The next line, without its end.
    std::string Next() {
        const size_t end = text_.find('\n', pos_);
        std::string line = text_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
        pos_ = end == std::string::npos ? text_.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    // Returns fewer than n bytes when the text ends first, so a body can be shorter than its
    // declared length.
    std::string Take(size_t n) {
        std::string bytes = text_.substr(pos_, n);
        pos_ += bytes.size();
        return bytes;
    }

  private:
    const std::string& text_;
    size_t pos_ = 0;
};

// The length a Content-Length header gives: a number of at most nine digits, or none.
bool BodyLength(const std::string& value, size_t& length) {
    // Nine digits keep the value at or below 999999999, which cannot overflow even a 32-bit
    // size_t.
    if (value.empty() || value.size() > 9) return false;
    length = 0;
    for (char c : value) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

}  // namespace

std::string ExplorerRequest::Header(const std::string& lower_case_name) const {
    const auto it = headers.find(lower_case_name);
    return it == headers.end() ? "" : it->second;
}

ExplorerSession ParseExplorerSession(const std::string& text) {
    ExplorerSession session;
    Lines lines(text);
    if (Trim(lines.Next()) == "explore tuning.bin") session.tuning_file = "tuning.bin";
    while (!lines.AtEnd() && session.requests.size() < kMaxExplorerRequests) {
        ExplorerRequest r;
        // (blank lines before a request line are passed over, as a server does)
        std::string request_line = lines.Next();
        while (request_line.empty() && !lines.AtEnd()) request_line = lines.Next();
        const size_t space = request_line.find(' ');
        // Without a space the whole line becomes the method and the target stays empty. "GET /a?b
        // HTTP/1.1" gives "GET" and "/a?b"; the version is dropped.
        r.method = request_line.substr(0, space);
        if (space != std::string::npos) {
            const std::string rest = request_line.substr(space + 1);
            r.target = rest.substr(0, rest.find(' '));
        }
        for (std::string line = lines.Next(); !line.empty(); line = lines.Next()) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            r.headers.emplace(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
        }
        size_t length = 0;
        if (BodyLength(r.Header("content-length"), length)) r.body = lines.Take(length);
        session.requests.push_back(std::move(r));
    }
    return session;
}

// Writes content-length from the actual body, so a changed body is read back whole. The newline
// after a body is passed over by the parser as a blank line before the next request.
std::string ExplorerSessionText(const ExplorerSession& session) {
    std::string text = "explore " + session.tuning_file + "\n";
    for (const ExplorerRequest& r : session.requests) {
        text += r.method + " " + r.target + " HTTP/1.1\n";
        for (const auto& [name, value] : r.headers)
            text += name + ": " + (name == "content-length" ? std::to_string(r.body.size()) : value) + "\n";
        text += "\n" + r.body + (r.body.empty() ? "" : "\n");
    }
    return text;
}
