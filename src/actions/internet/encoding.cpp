// URL and Base64 encoding of texts and files. Texts are bytes as the host passes them; a
// decoded zero byte ends the text when it reaches the host.
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "actions/internet/coding.h"
#include "frame/call.h"
#include "frame/paths.h"
#include "frame/string_ids.h"
#include "frame/sys.h"

namespace ov {

bool ovUrlEncode(Call& c) {
    c.set(1, coding::url_encode(c.arg(0)));
    return true;
}

bool ovUrlDecode(Call& c) {
    auto decoded = coding::url_decode(c.arg(0));
    c.set(1, decoded ? *decoded : std::string());
    return true;
}

bool ovBase64EncodeStr(Call& c) {
    std::string text;
    if (!c.guarded([&] { text = coding::base64_encode(c.arg(0)); }, message(MsgTextTooLargeToEncode))) return false;
    c.set(1, text);
    return true;
}

bool ovBase64DecodeStr(Call& c) {
    std::optional<std::string> bytes;
    if (!c.guarded([&] { bytes = coding::base64_decode(c.arg(0)); }, message(MsgDecodedTooLarge))) return false;
    if (!bytes) return c.fail_invalid();
    c.set(1, *bytes);
    return true;
}

bool ovBase64EncodeFile(Call& c) {
    const char* path = c.c_str(0);
    if (!file_exists(path)) return c.fail_missing(path);
    sys::ExclusiveFile file;
    // Opening comes before the protection below: another program holding the file is an
    // unhandled failure.
    if (!file.open_existing(path)) throw_file_failure(MsgCannotOpenFile, path);

    // The text exists once: the file is read into the tail of the exactly sized result and
    // encoded in place, front to back, then handed to the host without a copy. Every byte of
    // it is written before it is read, so the block is not cleared first; only one byte of
    // each page is written beforehand, as a file read into pages not yet mapped is slower.
    std::unique_ptr<char[]> text;
    const std::size_t limit = std::string().max_size();
    // A failure while reading or encoding is the action's own report.
    const bool whole = c.guarded([&] {
        std::uint64_t size = file.size();
        auto length = coding::base64_encoded_size(size, limit);
        if (!length) return c.fail(message(MsgFileTooLargeToEncode, path));
        text = std::make_unique_for_overwrite<char[]>(*length + 1);
        for (std::size_t k = 0; k < *length; k += 4096) text[k] = 0;
        std::size_t n = static_cast<std::size_t>(size);
        char* bytes = text.get() + (*length - n);
        std::size_t got = file.read(bytes, n);
        std::size_t encoded = *length;
        if (got < n) {  // shorter than its size said: encode what is there
            encoded = *coding::base64_encoded_size(got, limit);
            std::memmove(text.get() + (encoded - got), bytes, got);
            bytes = text.get() + (encoded - got);
            n = got;
        }
        coding::base64_encode(bytes, n, text.get());
        text[encoded] = '\0';
        return true;
    }, message(MsgFileTooLargeToEncode, path));
    if (!whole) return false;
    c.set(1, text.get());
    return true;
}

bool ovBase64DecodeFile(Call& c) {
    const char* path = c.c_str(1);
    std::string_view input = c.arg(0);
    // The whole text is checked before anything is written, so that an invalid text leaves
    // the target byte for byte as it was; a target that cannot be created is still the
    // failure reported first.
    if (!coding::base64_valid(input)) {
        bool created = false;
        {
            sys::ExclusiveFile target;
            if (!target.open_always(path, &created)) throw_file_failure(MsgCannotCreateFile, path);
        }
        if (created) sys::delete_file(path);
        return c.fail_invalid();
    }
    // The bytes go into a new file that takes the target's place only once it is whole: a
    // write that fails half-way (a full disk) leaves an earlier file as it was.
    sys::ReplacementFile file;
    if (!file.open(path)) throw_file_failure(MsgCannotCreateFile, path);

    // A failure while decoding or writing is the action's own report.
    const bool decoded = c.guarded([&] {
        // Decoded in slices, so that the bytes never exist whole in memory.
        constexpr std::size_t kSlice = 1u << 20;
        std::size_t bound = coding::base64_decoded_bound(input.size());
        std::string slice(bound < kSlice ? (bound < 3 ? 3 : bound) : kSlice, '\0');
        std::size_t pos = 0;
        while (pos < input.size()) {
            coding::Base64Step step = coding::base64_decode_some(input, pos, slice.data(), slice.size());
            file.write(slice.data(), step.written);
        }
        file.finish();
    }, message(MsgDecodedTooLarge));
    if (!decoded) return false;
    // Taking the target's place fails as creating it would (another program holding it).
    if (!file.commit()) throw_file_failure(MsgCannotCreateFile, path);
    c.set(2, "True");
    return true;
}

}  // namespace ov
