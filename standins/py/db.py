"""MariaDB access for the stand-ins: `?` binding, value forms of the gateway's reply, reseeding."""

import datetime
import decimal
import os
import pwd

import pymysql
from pymysql.constants import CLIENT


class BindError(ValueError):
    pass


def connect(socket_path, database=None, multi_statements=False):
    # The stand-in server admits the system user through its unix socket, so no password exists.
    user = pwd.getpwuid(os.geteuid()).pw_name
    return pymysql.connect(unix_socket=socket_path, user=user, database=database,
                           charset="utf8mb4", autocommit=True, connect_timeout=5,
                           client_flag=CLIENT.MULTI_STATEMENTS if multi_statements else 0)


def placeholder_positions(sql):
    """Offsets of the `?` that are placeholders: not inside quotes, backquotes or comments."""
    positions = []
    i, n = 0, len(sql)
    while i < n:
        c = sql[i]
        if c in "'\"`":
            i += 1
            while i < n:
                if sql[i] == "\\" and c != "`":
                    i += 2
                    continue
                if sql[i] == c:
                    if i + 1 < n and sql[i + 1] == c:
                        i += 2
                        continue
                    break
                i += 1
            i += 1
        elif c == "#" or (sql.startswith("--", i) and (i + 2 >= n or sql[i + 2] in " \t\r\n")):
            end = sql.find("\n", i)
            i = n if end < 0 else end + 1
        elif sql.startswith("/*", i):
            end = sql.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif c == "?":
            positions.append(i)
            i += 1
        else:
            i += 1
    return positions


def _bindable(value):
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, int):
        return value
    if isinstance(value, float):
        # Small whole numbers bind as integers so that LIMIT ?,15 accepts them; beyond 2**53 a
        # float is no exact integer and the database would cut the digits, so it stays a float.
        return int(value) if value.is_integer() and abs(value) < 2**53 else value
    raise BindError(f"parameter of type {type(value).__name__} cannot be bound")


def bind(conn, sql, params):
    """The statement with every placeholder replaced by its escaped literal."""
    if params is None:
        params = []
    if not isinstance(params, list):
        raise BindError("params must be an array or null")
    positions = placeholder_positions(sql)
    if len(positions) != len(params):
        raise BindError(f"statement has {len(positions)} placeholders but {len(params)} "
                        "parameters were given")
    parts, last = [], 0
    for pos, value in zip(positions, params):
        parts.append(sql[last:pos])
        parts.append(conn.escape(_bindable(value)))
        last = pos + 1
    parts.append(sql[last:])
    return "".join(parts)


def json_value(value):
    """A column value in the form the gateway replies with."""
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, datetime.timedelta):
        seconds = int(value.total_seconds())
        sign = "-" if seconds < 0 else ""
        seconds = abs(seconds)
        return f"{sign}{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"
    if isinstance(value, decimal.Decimal):
        if value == value.to_integral_value() and value.as_tuple().exponent >= 0:
            return int(value)
        return float(value)
    if isinstance(value, (bytes, bytearray)):
        return bytes(value).decode("utf-8", errors="replace")
    return value


def run(socket_path, database, sql, params):
    """Runs one statement; returns its rows as dicts (empty list when it has no result set)."""
    conn = connect(socket_path, database)
    try:
        statement = bind(conn, sql, params)
        with conn.cursor() as cur:
            cur.execute(statement)
            if cur.description is None:
                return []
            names = [d[0] for d in cur.description]
            return [{name: json_value(v) for name, v in zip(names, row)} for row in cur.fetchall()]
    finally:
        conn.close()


def reseed(socket_path, database, schema_path, seed_path, replacements):
    """Drops and recreates every table, then loads the demo data."""
    with open(schema_path, encoding="utf-8") as f:
        schema = f.read()
    with open(seed_path, encoding="utf-8") as f:
        seed = f.read()
    for key, value in replacements.items():
        seed = seed.replace(key, value)
    conn = connect(socket_path, multi_statements=True)
    try:
        with conn.cursor() as cur:
            cur.execute(f"CREATE DATABASE IF NOT EXISTS `{database}` "
                        "CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
            cur.execute(f"USE `{database}`")
            for script in (schema, seed):
                cur.execute(script)
                while cur.nextset():
                    pass
    finally:
        conn.close()


def run_script(socket_path, database, script_path):
    """Runs every statement of an SQL file on the loaded data."""
    with open(script_path, encoding="utf-8") as f:
        script = f.read()
    conn = connect(socket_path, database, multi_statements=True)
    try:
        with conn.cursor() as cur:
            cur.execute(script)
            while cur.nextset():
                pass
    finally:
        conn.close()
