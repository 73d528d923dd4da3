#include "game/game_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "game/normalize.h"
#include "game/synonyms.h"

namespace thicket {

const char kErrorOpening[] = "Error opening game file.";
const char kSyntaxErrorPrefix[] = "Syntax error:\n";
const char kNotAnObject[] = "Game file must be a JSON object.";
const char kDefaultGamePath[] = "game.txt";

const char* const kLoadingMessages[kLoadingMessageCount] = {
    kErrorOpening, kNotAnObject, kSynonymsNotArray, kInvalidSynonymEntry, kInvalidSynonym,
};

std::unique_ptr<Json::CharReader> newGameReader() {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["failIfExtra"] = false;
  // JsonCpp accepts these by default; game files may not use them.
  builder["allowTrailingCommas"] = false;
  builder["skipBom"] = false;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

namespace {

// JsonCpp copies strings with malloc and reports a failure with an exception
// of its own, which tells only by its text.
bool isAllocationFailure(const Json::Exception& e) {
  return std::strstr(e.what(), "Failed to allocate") != nullptr;
}

// Runs one step of loading. When memory runs out on the way, drops the
// document built so far and gives the opening error: the file is too large
// to be held, however long it is.
template <typename Step>
bool withinMemory(Json::Value* document, std::string* err, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (const Json::Exception& e) {
    if (!isAllocationFailure(e)) throw;
  }
  *document = Json::Value();
  *err = kErrorOpening;
  return false;
}

}  // namespace

namespace {

// Reads what is left of fd into *text, as readWholeFile says, and closes it.
bool readOpenFile(int fd, std::size_t maxBytes, std::string* text, int* error) {
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  try {
    // A regular file's size is known: one too long is not read at all, and
    // the text is allocated once. A pipe or a device is read until it passes
    // the limit, since it may never end.
    struct stat info {};
    if (fstat(fd, &info) != 0) {
      *error = errno;
    } else if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
      *error = EFBIG;
    } else {
      if (S_ISREG(info.st_mode)) text->reserve(static_cast<std::size_t>(info.st_size));
      char chunk[1 << 16];
      while (*error == 0) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0) return true;
        if (got < 0) {
          if (errno != EINTR) *error = errno;
        } else if (static_cast<std::size_t>(got) > maxBytes - text->size()) {
          *error = EFBIG;
        } else {
          text->append(chunk, static_cast<std::size_t>(got));
        }
      }
    }
  } catch (const std::bad_alloc&) {
    *error = ENOMEM;
  } catch (const std::length_error&) {
    *error = ENOMEM;
  }
  std::string().swap(*text);
  return false;
}

}  // namespace

bool readWholeFile(const std::string& path, std::size_t maxBytes, std::string* text,
                   int* error) {
  text->clear();
  *error = 0;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  return readOpenFile(fd, maxBytes, text, error);
}

int openRegularFile(const std::string& path, int flags, mode_t mode, int* error,
                    struct stat* info) {
  *error = 0;
  struct stat status {};
  // Opening a FIFO for reading alone would wait for a writer, and a device
  // may wait too: with O_NONBLOCK nothing waits, and only a regular file is
  // kept.
  const int fd = open(path.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) {
    *error = errno;
    // A socket cannot be opened at all (ENXIO).
    if (*error != EISDIR && stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      *error = kNotRegularFile;
    }
    return -1;
  }
  if (fstat(fd, &status) != 0) {
    *error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    *error = kNotRegularFile;
  } else {
    const int blocking = fcntl(fd, F_GETFL);
    if (blocking < 0 || fcntl(fd, F_SETFL, blocking & ~O_NONBLOCK) != 0) *error = errno;
  }
  if (*error != 0) {
    close(fd);
    return -1;
  }
  if (info != nullptr) *info = status;
  return fd;
}

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                     int* error) {
  text->clear();
  const int fd = openRegularFile(path, O_RDONLY | O_CLOEXEC, 0, error, nullptr);
  return fd >= 0 && readOpenFile(fd, maxBytes, text, error);
}

bool readGameText(const std::string& path, std::string* text) {
  int error = 0;
  return readWholeFile(path, kMaxGameFileBytes, text, &error);
}

bool parseGameText(std::string_view text, Json::Value* document, std::string* err) {
  LoadError error;
  const bool parsed = parseGameText(text, document, &error);
  if (!parsed) *err = std::move(error.message);
  return parsed;
}

bool parseGameText(std::string_view text, Json::Value* document, LoadError* error) {
  std::string* err = &error->message;
  error->line = 0;
  error->column = 0;
  return withinMemory(document, err, [&] {
    std::string errors;
    bool parsed;
    try {
      parsed = newGameReader()->parse(text.data(), text.data() + text.size(), document,
                                      &errors);
    } catch (const Json::Exception& e) {
      if (isAllocationFailure(e)) throw;
      // The reader raises instead of failing when nesting passes its limit.
      parsed = false;
      errors = e.what();
    }
    if (!parsed) {
      *err = kSyntaxErrorPrefix + errors;
      // JsonCpp's reader tells where its errors stand only in its report,
      // which names the first error's place first of all: it is read here,
      // once, where the report is made.
      unsigned long line = 0;
      unsigned long column = 0;
      if (std::sscanf(errors.c_str(), "* Line %lu, Column %lu", &line, &column) == 2) {
        error->line = line;
        error->column = column;
      }
    }
    return parsed;
  });
}

bool loadGameFile(const std::string& path, Json::Value* document, std::string* err) {
  std::string text;
  if (!readGameText(path, &text)) {
    *err = kErrorOpening;
    return false;
  }
  return parseGameText(text, document, err);
}

namespace {

bool isRoot(const Json::Value& document, std::string* err) {
  if (document.isObject() || document.isNull()) return true;
  *err = kNotAnObject;
  return false;
}

}  // namespace

bool loadDocument(std::string_view text, Document* document, SynonymTable& synonyms,
                  LoadError* error) {
  std::string* err = &error->message;
  error->line = 0;
  error->column = 0;
  synonyms.clear();
  if (text.size() > kMaxGameFileBytes) {
    document->clear();
    *err = kErrorOpening;
    return false;
  }
  Json::Value parsed;
  const bool loaded =
      withinMemory(&parsed, err, [&] {
        if (!document->read(text)) {
          // JsonCpp gives the message, or the document where the document's
          // reader was unsure.
          if (!parseGameText(text, &parsed, error) || !isRoot(parsed, err)) return false;
          document->convert(parsed, text);
          parsed = Json::Value();
        }
        return loadSynonyms(*document, synonyms, err);
      });
  if (!loaded) {
    document->clear();
    synonyms.clear();
  }
  return loaded;
}

bool loadGameText(std::string_view text, Json::Value* document,
                  SynonymTable& synonyms, std::string* err) {
  if (text.size() > kMaxGameFileBytes) {
    *document = Json::Value();
    *err = kErrorOpening;
    return false;
  }
  return parseGameText(text, document, err) && withinMemory(document, err, [&] {
           if (!isRoot(*document, err)) return false;
           // The synonyms are read as from the one document.
           Document converted;
           converted.convert(*document, text);
           if (!loadSynonyms(converted, synonyms, err)) return false;
           converted.clear();
           normalizeKeys(*document);
           return true;
         });
}

}  // namespace thicket
