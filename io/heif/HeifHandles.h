/*
 * Gives each libheif object a unique_ptr owner whose deleter calls the matching libheif free or
 * release, so that the reader's and writer's early returns leave nothing allocated, and turns
 * libheif's error record into a test and a message for the user. The two option records have
 * deleters but no alias, so their users spell out the unique_ptr type.
 */
#pragma once
// Owners of libheif objects, and libheif's errors as reasons for the user.

#include <libheif/heif.h>
#include <memory>
#include <string>

namespace vellinor {

struct THeifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct THeifHandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct THeifImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct THeifEncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct THeifDecodingOptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct THeifEncodingOptionsDeleter {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};

using THeifContext = std::unique_ptr<heif_context, THeifContextDeleter>;
using THeifHandle = std::unique_ptr<heif_image_handle, THeifHandleDeleter>;
using THeifImage = std::unique_ptr<heif_image, THeifImageDeleter>;
using THeifEncoder = std::unique_ptr<heif_encoder, THeifEncoderDeleter>;

// Only the main code is tested; the subcode and message do not affect the answer.
inline bool HeifFailed(const heif_error& error) {
    return error.code != heif_error_Ok;
}

// "what: libheif's message".
inline std::string HeifReason(const std::string& what, const heif_error& error) {
    // A null message from libheif becomes "unknown error", so the text never concatenates a null
    // pointer.
    return what + ": " + (error.message != nullptr ? error.message : "unknown error");
}

} // namespace vellinor
