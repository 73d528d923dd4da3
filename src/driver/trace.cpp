#include "driver/trace.h"

#include <utility>

#include "console/escape.h"

namespace thicket::driver {

Trace::Trace(std::ostream& file, std::string gamePath, const std::string& text, std::ostream& out)
    : file_(file), gamePath_(escapeForDisplay(gamePath)), lines_(text), out_(out.rdbuf()),
      output_(this) {
  file_ << "# start\n";
}

Trace::~Trace() { output_.rdbuf(nullptr); }

bool Trace::finish() {
  closeItem();
  file_ << "# end\n" << held_;
  held_.clear();
  file_.flush();
  return static_cast<bool>(file_);
}

void Trace::actionRun(const ActionRef& action) {
  closeItem();
  // An array only runs what follows it.
  if (action.item().kind() == ActionItem::Kind::kArray) return;
  inItem_ = true;
  itemOffset_ = action.item().start;
}

void Trace::lineAsked() {
  // The prompt belongs to no item.
  closeItem();
}

void Trace::lineStarted() {
  // What ran before belongs to the start, or to the line before.
  closeItem();
  file_ << held_;
  held_.clear();
}

void Trace::linePlayed(const std::string& line) {
  // Told once the line has run: its header goes before the items it ran,
  // held until now.
  closeItem();
  file_ << "# line " << ++typed_ << ": " << escapeForDisplay(line) << '\n' << held_;
  held_.clear();
}

void Trace::closeItem() {
  if (!inItem_) return;
  inItem_ = false;
  std::size_t line = 0;
  std::size_t column = 0;
  lines_.locate(itemOffset_, &line, &column);
  held_ += gamePath_ + ':' + std::to_string(line) + ':' + std::to_string(column) + ": " +
           escapeForDisplay(printed_) + '\n';
  printed_.clear();
}

Trace::int_type Trace::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  if (inItem_) printed_ += byte;
  return out_->sputc(byte);
}

std::streamsize Trace::xsputn(const char* bytes, std::streamsize count) {
  const std::streamsize written = out_->sputn(bytes, count);
  if (inItem_ && written > 0) printed_.append(bytes, static_cast<std::size_t>(written));
  return written;
}

int Trace::sync() { return out_->pubsync(); }

}  // namespace thicket::driver
