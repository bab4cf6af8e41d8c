/* Text helpers shared by the HaiDi and WeiDi ".pm" readers and writers. */
#define _XOPEN_SOURCE 700
#include "pm_text.h"

#include "c_notation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

static int is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

static const char *skip_blanks(const char *p)
{
    while (*p && is_blank((unsigned char)*p))
        p++;
    return p;
}

int pm_path_ok(const char *path)
{
    /* A path passes only when it is non-empty and its terminating NUL lies within the first
       PM_PATH_SIZE bytes, so it fits a buffer of that size. */
    return path && path[0] && memchr(path, '\0', PM_PATH_SIZE) != NULL;
}

/* ---- reading ------------------------------------------------------------ */

static int refuse_file(road_refusal_t *why, int reason, int error)
{
    why->reason = reason;
    /* Only an unreadable file keeps the errno; a missing, non-regular or too-long path carries no
       system error. */
    why->system_error = reason == ROAD_REFUSAL_UNREADABLE ? error : 0;
    return -1;
}

int pm_refuse_open_error(road_refusal_t *why, int error)
{
    /* ENOENT or ENOTDIR reads as a missing file; any other errno, such as EACCES, reads as
       unreadable with the errno kept. */
    return refuse_file(why, error == ENOENT || error == ENOTDIR ? ROAD_REFUSAL_MISSING : ROAD_REFUSAL_UNREADABLE,
                       error);
}

int pm_lines_open(pm_lines *lines, const char *path, road_refusal_t *why)
{
    /* Every field is reset before any check, so pm_lines_close can run after a failed open as well
       as a good one. */
    lines->file = NULL;
    lines->text = NULL;
    lines->size = 0;
    lines->number = 0;
    lines->fault = ROAD_REFUSAL_NONE;
    lines->system_error = 0;
    if (!pm_path_ok(path)) {
        why->limit = PM_PATH_SIZE;
        return refuse_file(why, ROAD_REFUSAL_PATH, 0);
    }
    /* Only a regular file: reading a named pipe or a device would wait for
     * ever.  O_NONBLOCK keeps the open itself from waiting for a writer. */
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (fd < 0)
        return pm_refuse_open_error(why, errno);
    int reason = ROAD_REFUSAL_NONE, error = 0;
    /* Clearing the file status flags drops O_NONBLOCK, so later reads wait for data as usual. */
    if (fstat(fd, &info) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
        reason = ROAD_REFUSAL_UNREADABLE;
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        reason = ROAD_REFUSAL_NOT_REGULAR;
    } else if (!(lines->file = fdopen(fd, "r"))) {
        reason = ROAD_REFUSAL_UNREADABLE;
        error = errno;
    }
    if (reason == ROAD_REFUSAL_NONE)
        return 0;
    /* The descriptor is closed here because no FILE owns it; lines->file is still NULL on this
       path. */
    close(fd);
    return refuse_file(why, reason, error);
}

/* -1, remembering why the line cannot be read. */
static int line_fault(pm_lines *lines, int fault)
{
    lines->fault = fault;
    lines->system_error = fault == ROAD_REFUSAL_UNREADABLE ? errno : 0;
    return -1;
}

static int line_grow(pm_lines *lines, size_t need)
{
    if (need <= lines->size)
        return 0;
    /* Sizes double from 256; a need of 300 gives 512. */
    size_t size = lines->size ? lines->size * 2 : 256;
    while (size < need)
        size *= 2;
    char *text = realloc(lines->text, size);
    if (!text)
        return -1;
    lines->text = text;
    lines->size = size;
    return 0;
}

int pm_lines_next(pm_lines *lines)
{
    size_t length = 0;
    int c;
    while ((c = getc(lines->file)) != EOF && c != '\n') {
        if (c == '\0')
            return line_fault(lines, ROAD_REFUSAL_NUL);
        /* The check reserves room for this byte and the terminator, so a kept line and its NUL
           always fit in PM_LINE_MAX bytes. */
        if (length + 2 > PM_LINE_MAX)
            return line_fault(lines, ROAD_REFUSAL_LONG_LINE);
        if (line_grow(lines, length + 2) != 0)
            return line_fault(lines, ROAD_REFUSAL_NO_MEMORY);
        lines->text[length++] = (char)c;
    }
    if (ferror(lines->file))
        return line_fault(lines, ROAD_REFUSAL_UNREADABLE);
    /* Only an empty read at end of file ends the input; a last line without a newline is still
       returned. */
    if (c == EOF && length == 0)
        return 0;
    /* number is the 1-based number of the line just read, which is why a line that failed to read
       is reported as number + 1. */
    lines->number++;
    if (line_grow(lines, length + 1) != 0)
        return line_fault(lines, ROAD_REFUSAL_NO_MEMORY);
    /* One trailing carriage return is dropped so CRLF files read like LF files. */
    if (length > 0 && lines->text[length - 1] == '\r')
        length--;
    lines->text[length] = '\0';
    return 1;
}

void pm_lines_close(pm_lines *lines)
{
    if (lines->file)
        fclose(lines->file);
    free(lines->text);
    /* The fields are reset so a second call does nothing. */
    lines->file = NULL;
    lines->text = NULL;
    lines->size = 0;
}

/* ---- fields ------------------------------------------------------------- */

/* Decimal digits, as every ".pm" writer writes them: strtod would also take
 * "0x10" as 16 and "infinity" as a number. */
static int decimal_start(const char *p)
{
    if (*p == '+' || *p == '-')
        p++;
    /* A hexadecimal prefix is refused before strtod could read it. */
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return 0;
    /* A sign alone, a lone '.', "inf" or "nan" fail here because a digit, or '.' followed by a
       digit, must come first. */
    return isdigit((unsigned char)p[0]) || (p[0] == '.' && isdigit((unsigned char)p[1]));
}

int pm_number(const char **cursor, double *value)
{
    const char *start = skip_blanks(*cursor);
    char *end;
    if (!decimal_start(start))
        return -1;
    double v = c_notation_strtod(start, &end);
    /* "1.52.5" must not read as two numbers, nor "12-3". */
    if (end == start || !isfinite(v) || (*end && strchr("0123456789.+-", *end)))
        return -1;
    *value = v;
    *cursor = end;
    return 0;
}

int pm_integer(const char **cursor, int *value)
{
    const char *p = *cursor;
    double v;
    /* "12.0" gives 12, while "12.5" or values outside int are refused; the cursor moves only on
       success. */
    if (pm_number(&p, &v) != 0 || v != floor(v) || v < INT_MIN || v > INT_MAX)
        return -1;
    *value = (int)v;
    *cursor = p;
    return 0;
}

int pm_literal(const char **cursor, const char *text)
{
    const char *p = skip_blanks(*cursor);
    size_t length = strlen(text);
    /* The literal matches as a prefix: whatever follows it is left for the next field to check. */
    if (strncmp(p, text, length) != 0)
        return -1;
    *cursor = p + length;
    return 0;
}

int pm_at_end(const char *cursor)
{
    return *skip_blanks(cursor) == '\0';
}

int pm_count_fields(const char *line)
{
    /* Fields are runs of non-blank bytes; a blank or empty line has 0. */
    int count = 0;
    const char *p = skip_blanks(line);
    while (*p) {
        count++;
        while (*p && !is_blank((unsigned char)*p))
            p++;
        p = skip_blanks(p);
    }
    return count;
}

/* ---- writing ------------------------------------------------------------ */

void pm_text_init(pm_text *text)
{
    text->data = NULL;
    text->length = 0;
    text->size = 0;
    text->failed = 0;
}

void pm_text_final(pm_text *text)
{
    free(text->data);
    pm_text_init(text);
}

void pm_text_printf(pm_text *text, const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    /* The length is measured with one copy of the arguments and written with the other, since a
       va_list used by one call cannot be read again. */
    int need = c_notation_vsnprintf(NULL, 0, format, args);
    va_end(args);
    /* Once a call fails every later one does nothing, so pm_text_save refuses the whole text
       rather than saving part of it. */
    if (need < 0 || text->failed) {
        text->failed = 1;
        va_end(again);
        return;
    }
    size_t want = text->length + (size_t)need + 1;
    if (want > text->size) {
        size_t size = text->size ? text->size : 1024;
        while (size < want)
            size *= 2;
        char *data = realloc(text->data, size);
        if (!data) {
            text->failed = 1;
            va_end(again);
            return;
        }
        text->data = data;
        text->size = size;
    }
    /* The NUL goes one past length, so the next append overwrites it and data stays a terminated
       string. */
    c_notation_vsnprintf(text->data + text->length, (size_t)need + 1, format, again);
    va_end(again);
    text->length += (size_t)need;
}

/* The text goes to a file beside the target first and replaces the target
 * only once every byte reached the disk, so a failed write (full disk,
 * read-only or missing folder) leaves the old file as it was. */
int pm_text_save(const pm_text *text, const char *path)
{
    if (!pm_path_ok(path) || text->failed)
        return -1;
    struct stat old;
    int have_old = stat(path, &old) == 0;
    /* An existing target must be a regular, writable file; a new one gets mode 0644, an old one
       keeps its permission bits. */
    if (have_old && (!S_ISREG(old.st_mode) || access(path, W_OK) != 0))
        return -1;
    char aside[PM_PATH_SIZE + 16];
    /* The side file sits next to the target, so the rename stays on one file system; mkstemp
       replaces the six X's. */
    if (snprintf(aside, sizeof aside, "%s.XXXXXX", path) >= (int)sizeof aside)
        return -1;
    int fd = mkstemp(aside);
    if (fd < 0)
        return -1;
    fchmod(fd, have_old ? (old.st_mode & 07777) : 0644);
    FILE *file = fdopen(fd, "w");
    if (!file) {
        close(fd);
        unlink(aside);
        return -1;
    }
    size_t written = text->length ? fwrite(text->data, 1, text->length, file) : 0;
    /* fsync runs before the rename, so the target is replaced only after the new bytes are on
       disk. */
    int flushed = fflush(file) == 0 && !ferror(file) && fsync(fileno(file)) == 0;
    int closed = fclose(file) == 0;
    if (written != text->length || !flushed || !closed || rename(aside, path) != 0) {
        /* Any failure removes the side file and leaves the target untouched. */
        unlink(aside);
        return -1;
    }
    return 0;
}
