"""State shared by every stand-in service: what each one received and how it must answer next.

Both tables are touched from many handler threads at once, so every access takes the lock.
"""

import copy
import threading

# Modes each service understands besides "normal".
SERVICE_MODES = {
    "gateway": {"status", "stall", "drip", "garbage", "body", "huge"},
    # nolength and short serve the file asked for without a length, or with one beyond its end.
    "web": {"status", "stall", "drip", "garbage", "body", "huge", "nolength", "short"},
    # slow_reads answers every file read with one byte after "seconds".
    "sftp": {"stall", "reject_auth", "garbage", "slow_reads"},
    # Uploads and result downloads; status polls follow their script (POST /ocr/script).
    "ocr": {"status", "stall", "drip", "garbage", "body"},
    "vision": {"status", "stall", "garbage", "body"},
    "smtp": {"no_starttls", "reject_auth", "stall", "drop"},
    "dns": {"stall", "servfail"},
}

DEFAULT_GARBAGE = "<html>oops</html>"
DEFAULT_STALL_SECONDS = 8


class ModeError(ValueError):
    pass


def parse_mode(setting):
    """Checks a POST /mode body and returns (service, normalised setting or None for normal)."""
    if not isinstance(setting, dict):
        raise ModeError("body must be a JSON object")
    service = setting.get("service")
    if service not in SERVICE_MODES:
        raise ModeError("service must be one of " + ", ".join(sorted(SERVICE_MODES)))
    mode = setting.get("mode")
    if mode == "normal":
        return service, None
    if mode not in SERVICE_MODES[service]:
        raise ModeError(f"mode for {service} must be normal or one of "
                        + ", ".join(sorted(SERVICE_MODES[service])))
    out = {"mode": mode}
    if mode == "status":
        status = setting.get("status")
        if not isinstance(status, int) or isinstance(status, bool) or not 100 <= status <= 599:
            raise ModeError("status mode needs a whole-number \"status\" between 100 and 599")
        out["status"] = status
    if mode in ("stall", "drip", "slow_reads"):
        seconds = setting.get("seconds", DEFAULT_STALL_SECONDS)
        if not isinstance(seconds, (int, float)) or isinstance(seconds, bool) or seconds < 0:
            raise ModeError("\"seconds\" must be a number of seconds, 0 or more")
        out["seconds"] = float(seconds)
    if mode == "huge":
        size = setting.get("bytes")
        if not isinstance(size, int) or isinstance(size, bool) or size < 2:
            raise ModeError("huge mode needs a whole number of \"bytes\", 2 or more")
        out["bytes"] = size
    if "body" in setting:
        if not isinstance(setting["body"], str):
            raise ModeError("\"body\" must be text")
        out["body"] = setting["body"]
    elif mode == "body":
        raise ModeError("body mode needs a \"body\"")
    if "content_type" in setting:
        if mode != "body" or not isinstance(setting["content_type"], str):
            raise ModeError("\"content_type\" is text and applies to body mode only")
        out["content_type"] = setting["content_type"]
    if "times" in setting:
        times = setting["times"]
        if not isinstance(times, int) or isinstance(times, bool) or times < 1:
            raise ModeError("\"times\" must be a whole number, 1 or more")
        out["times"] = times
    if "after" in setting:
        after = setting["after"]
        if not isinstance(after, int) or isinstance(after, bool) or after < 0:
            raise ModeError("\"after\" must be a whole number, 0 or more")
        out["after"] = after
    if "path" in setting:
        if service not in ("web", "ocr", "vision"):
            raise ModeError("\"path\" applies to the web, ocr and vision services only")
        if not isinstance(setting["path"], str):
            raise ModeError("\"path\" must be text")
        out["path"] = setting["path"]
    return service, out


class Modes:
    """The current answer mode of each service; a mode with "times" wears off after that many uses,
    and one with "after" lets that many requests through normally first."""

    def __init__(self):
        self._lock = threading.Lock()
        self._modes = {}

    def set(self, service, setting):
        with self._lock:
            if setting is None:
                self._modes.pop(service, None)
            else:
                self._modes[service] = dict(setting)

    def clear(self):
        with self._lock:
            self._modes.clear()

    def take(self, service, path=None):
        """The mode that applies to this request (None for normal), counting it against "times"."""
        with self._lock:
            setting = self._modes.get(service)
            if setting is None:
                return None
            prefix = setting.get("path")
            if prefix is not None and (path is None or not path.startswith(prefix)):
                return None
            if setting.get("after", 0) > 0:
                # The first "after" requests are answered normally.
                setting["after"] -= 1
                return None
            if "times" in setting:
                setting["times"] -= 1
                if setting["times"] <= 0:
                    del self._modes[service]
            return dict(setting)


class Recorder:
    """What each service received, oldest first. Never holds a key or password."""

    def __init__(self):
        self._lock = threading.Lock()
        self._records = {}

    def add(self, service, record):
        with self._lock:
            self._records.setdefault(service, []).append(copy.deepcopy(record))

    def get(self, service):
        with self._lock:
            return copy.deepcopy(self._records.get(service, []))

    def clear(self):
        with self._lock:
            self._records.clear()


class Context:
    """Everything a handler needs: configuration, modes and recordings."""

    def __init__(self, config):
        self.config = config
        self.modes = Modes()
        self.recorder = Recorder()
        self.ocr_scripts = None
        self.ocr_readings = None
