/* Text of a file made fit for a message.  A program that shows a message
 * takes it as UTF-8, and one byte that is not UTF-8 (a line cut inside a
 * character, a road file written in GBK) can make it drop the whole message:
 * the surveyor then learns nothing of why a file was refused. */
#include "road.h"

#include <string.h>

/* The length of the UTF-8 character at text (its bytes up to end), or 0 when
 * the byte there starts none: a stray continuation byte, a lead byte without
 * its continuation bytes, an overlong form, a surrogate or a code point
 * beyond U+10FFFF. */
static size_t character_length(const unsigned char *text, const unsigned char *end)
{
    unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || (size_t)(end - text) < length)
        return 0;
    /* The second byte's range rules out overlong forms, surrogates and
     * code points beyond U+10FFFF. */
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

size_t road_readable_text(char *target, size_t size, const char *text)
{
    static const char hex[] = "0123456789ABCDEF";
    if (!target || size == 0)
        return 0;
    const unsigned char *p = (const unsigned char *)(text ? text : "");
    const unsigned char *end = p + strlen((const char *)p);
    size_t written = 0;
    while (p < end) {
        size_t length = character_length(p, end);
        size_t needed = length ? length : 4;
        if (written + needed > size - 1)
            break;
        if (length) {
            memcpy(target + written, p, length);
            p += length;
        } else {
            target[written] = '\\';
            target[written + 1] = 'x';
            target[written + 2] = hex[*p >> 4];
            target[written + 3] = hex[*p & 0x0F];
            p++;
        }
        written += needed;
    }
    target[written] = '\0';
    return written;
}
