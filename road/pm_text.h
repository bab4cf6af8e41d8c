/* Text helpers shared by the two ".pm" centre-line formats (HaiDi, WeiDi).
 * Internal to the road library: not exported. */
#ifndef CORVANE_PM_TEXT_H
#define CORVANE_PM_TEXT_H

#include "road.h"

#include <stdio.h>

/* Paths come from 1024-byte buffers of the callers. */
#define PM_PATH_SIZE 1024
/* Real lines are a few hundred bytes; anything this long is not a ".pm" file. */
#define PM_LINE_MAX 65536
/* Largest element length, road length and chainage a file may hold, and
 * largest coordinate, in metres. */
#define PM_LENGTH_LIMIT 1e7
#define PM_COORDINATE_LIMIT 1e8
/* The formats' stand-in for an infinite radius. */
#define PM_INFINITE_RADIUS 9999.0

/* 0 when no point of the chained elements (as horizon_farthest_coordinate
 * finds them) lies farther than PM_COORDINATE_LIMIT from the origin along
 * an axis and neither an element nor the road is longer than
 * PM_LENGTH_LIMIT; the
 * road files are held to the same limits as the ".pm" files.  Otherwise -1,
 * with the element, the number and the limit in *why. */
int pm_road_limits(road_t *road, road_refusal_t *why);
/* Nothing refused: reason ROAD_REFUSAL_NONE, no line, element or count. */
void pm_refusal_clear(road_refusal_t *why);
/* -1, saying in *why that a file could not be opened or looked at, error
 * being the errno: no file at the path, or one that cannot be read. */
int pm_refuse_open_error(road_refusal_t *why, int error);

/* 1 when path is neither NULL, empty nor PM_PATH_SIZE bytes or longer. */
int pm_path_ok(const char *path);

/* A text file read line by line, each line without its line end (LF or CRLF). */
typedef struct pm_lines {
    FILE *file;
    char *text;  /* current line, NUL-terminated */
    size_t size; /* bytes allocated for text */
    int number;  /* of the current line, counted from 1 */
    int fault;   /* why pm_lines_next gave -1: a ROAD_REFUSAL_ reason */
    int system_error; /* the errno of a read error */
} pm_lines;

/* -1 when the path is refused or the file cannot be opened; *why says why. */
int pm_lines_open(pm_lines *lines, const char *path, road_refusal_t *why);
/* 1 a line was read, 0 end of file, -1 read error, NUL byte, overlong line
 * or no memory (lines->fault says which). */
int pm_lines_next(pm_lines *lines);
void pm_lines_close(pm_lines *lines);

/* Field parsing on a cursor into a line; leading white space is skipped and
 * the cursor moves past what was read.  All return 0 or -1. */
/* A finite number not run together with a further digit, sign or point. */
int pm_number(const char **cursor, double *value);
/* A finite whole number within the range of int ("3", "-1", "21.0"). */
int pm_integer(const char **cursor, int *value);
/* The exact text. */
int pm_literal(const char **cursor, const char *text);
/* 1 when only white space is left. */
int pm_at_end(const char *cursor);
/* Number of white-space separated fields of a line. */
int pm_count_fields(const char *line);

/* A growable text written to a file in one go, so that a road that cannot be
 * written leaves the file untouched. */
typedef struct pm_text {
    char *data;
    size_t length;
    size_t size;
    int failed; /* an append ran out of memory */
} pm_text;

void pm_text_init(pm_text *text);
void pm_text_final(pm_text *text);
/* Appends formatted text; a failure is remembered in text->failed. */
void pm_text_printf(pm_text *text, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
/* Replaces the file at path with the text.  -1 when the path is refused, the
 * text is incomplete, or the file cannot be opened or fully written. */
int pm_text_save(const pm_text *text, const char *path);

/* The same direction within [0, 2 pi). */
double pm_azimuth(double azimuth);
/* 1 when every value is finite. */
int pm_all_finite(const double *values, int count);

/* A ".pm" file being read into a road of its own, and where the reader says
 * why it refused the file. */
typedef struct pm_reading {
    pm_lines lines;
    road_t road;         /* the elements taken so far */
    double road_length;  /* their length */
    vpool element_lines; /* int: the line each element was read from */
    road_refusal_t *why;
} pm_reading;

/* 1 when the next line was read; otherwise -1, saying why: the file ended
 * before element (0 the start point) was read whole, or the line cannot be
 * read. */
int pm_next_line(pm_reading *reading, int element);
/* -1, saying why pm_lines_next gave status (0 or -1) for element. */
int pm_refuse_unread_line(pm_reading *reading, int status, int element);
/* -1, saying that the current line, read for element, is refused for
 * reason; value is the number at fault (0 when none). */
int pm_refuse_line(pm_reading *reading, int reason, int element, double value);
/* Appends the element read from the current line; -1, saying why, when it
 * is not one a road can be chained from (a negative length or radius, a
 * circle without a radius, more than two turns: a damaged number would make
 * chaining crawl through billions of turns) or passes a road's limits. */
int pm_take_element(pm_reading *reading, const horizon_element_t *element);
/* Reads the file at path into a road of its own with read_elements (0, or
 * -1 once it said why); only when that succeeds are the elements chained,
 * held to PM_COORDINATE_LIMIT point by point, and moved into road in place
 * of its horizontal table.  The other tables
 * of road are kept, and a failed read leaves road exactly as it was.  *why
 * (which may be NULL) says why the file was refused. */
int pm_import_horizon(road_t *road, const char *path, int (*read_elements)(pm_reading *reading),
                      road_refusal_t *why);

/* The two formats' readers behind road_import_pm_explained. */
int pm_import_haidi(road_t *road, const char *path, road_refusal_t *why);
int pm_import_weidi(road_t *road, const char *path, road_refusal_t *why);

#endif
