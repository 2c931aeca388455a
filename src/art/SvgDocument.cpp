/*
 * Loads an SVG through librsvg and turns single elements of it into pixel buffers. Open parses the
 * file and settles the viewport; ElementArea and Render pass that same viewport to librsvg, so an
 * area measured by the one can be handed to the other as the part to draw. Both go through
 * HasElement first, which is false while no document is open. The object owns one GObject
 * reference to the handle, released on reopening and on destruction.
 */
#include "art/SvgDocument.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace art {

namespace {

RsvgHandle* H(void* p) { return static_cast<RsvgHandle*>(p); }

std::string Ref(const std::string& id) { return "#" + id; }

RsvgRectangle ToRsvg(const SvgArea& a) { return RsvgRectangle{a.x, a.y, a.width, a.height}; }

}  // namespace

SvgDocument::~SvgDocument() {
    if (handle_) g_object_unref(H(handle_));
}

bool SvgDocument::Open(const std::string& path, std::string& error) {
    // The old document goes before the new one is parsed, so a failed Open leaves the object
    // closed instead of still showing the previous file.
    if (handle_) g_object_unref(H(handle_));
    handle_ = nullptr;
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &gerror);
    if (!handle) {
        error = gerror && gerror->message ? gerror->message : "not readable as SVG";
        if (gerror) g_error_free(gerror);
        return false;
    }
    // The document's own size; a document with a view box only is as large as the box.
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        gboolean hasWidth = false, hasHeight = false, hasBox = false;
        RsvgLength lw{}, lh{};
        RsvgRectangle box{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lw, &hasHeight, &lh, &hasBox, &box);
        // A width or height in percent has no pixel size by itself, so the view box decides here.
        // Without a box, w and h stay as they were and the check below may refuse the document.
        if (hasBox) {
            w = box.width;
            h = box.height;
        }
    }
    if (w <= 0 || h <= 0) {
        // The handle is not stored in handle_ yet, so the destructor would not release it.
        g_object_unref(handle);
        error = "the document has no size";
        return false;
    }
    viewport_ = SvgArea{0, 0, w, h};
    handle_ = handle;
    return true;
}

bool SvgDocument::HasElement(const std::string& id) const {
    return handle_ && rsvg_handle_has_sub(H(handle_), Ref(id).c_str());
}

bool SvgDocument::ElementArea(const std::string& id, SvgArea& area) const {
    if (!HasElement(id)) return false;
    RsvgRectangle viewport = ToRsvg(viewport_), ink{}, logical{};
    GError* gerror = nullptr;
    bool ok = rsvg_handle_get_geometry_for_layer(H(handle_), Ref(id).c_str(), &viewport, &ink, &logical, &gerror);
    if (gerror) g_error_free(gerror);
    // An element can exist and still leave no ink, such as an empty group; it is reported like a
    // missing one and area keeps its old value.
    if (!ok || ink.width <= 0 || ink.height <= 0) return false;
    area = SvgArea{ink.x, ink.y, ink.width, ink.height};
    return true;
}

bool SvgDocument::Render(const std::string& id, const SvgArea& area, int width, int height,
                         std::vector<uint8_t>& rgba, const SvgArea& clip) const {
    rgba.clear();
    // The limits come before any allocation: 8192 x 8192 pixels at 4 bytes are already 256 MiB.
    if (width < 1 || height < 1 || width > 8192 || height > 8192 || area.width <= 0 || area.height <= 0 ||
        !HasElement(id))
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    // Cairo applies the later call first, so a point is moved by the area's origin and then
    // scaled. With area.x 100, area.width 50 and a width of 200, x = 110 lands at (110 - 100) * 4
    // = pixel 40.
    cairo_scale(cr, width / area.width, height / area.height);
    cairo_translate(cr, -area.x, -area.y);
    // Set after the transform, so the clip rectangle is taken in document units.
    if (clip.width > 0 && clip.height > 0) {
        cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cr);
    }
    RsvgRectangle viewport = ToRsvg(viewport_);
    GError* gerror = nullptr;
    bool ok = rsvg_handle_render_layer(H(handle_), cr, Ref(id).c_str(), &viewport, &gerror);
    if (gerror) g_error_free(gerror);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (ok) {
        // Cairo keeps premultiplied ARGB in native-endian words; the store wants straight RGBA.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        rgba.resize(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
            uint8_t* out = &rgba[size_t(y) * width * 4];
            for (int x = 0; x < width; ++x) {
                uint32_t p = row[x];
                uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                // Divides the alpha back out, rounding to nearest: a stored red of 64 at alpha 128
                // gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero, and 255 needs
                // no change.
                if (a != 0 && a != 255) {
                    r = (r * 255 + a / 2) / a;
                    g = (g * 255 + a / 2) / a;
                    b = (b * 255 + a / 2) / a;
                }
                out[x * 4 + 0] = uint8_t(r > 255 ? 255 : r);
                out[x * 4 + 1] = uint8_t(g > 255 ? 255 : g);
                out[x * 4 + 2] = uint8_t(b > 255 ? 255 : b);
                out[x * 4 + 3] = uint8_t(a);
            }
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace art
