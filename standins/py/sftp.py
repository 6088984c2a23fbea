"""SFTP store: one password account, files under one local root, every step recorded.

Each connection runs on its own thread, so a stalled one never blocks the next.
"""

import errno
import hmac
import logging
import os
import posixpath
import socket
import threading
import time

import paramiko

from common import DEFAULT_GARBAGE

log = logging.getLogger("standins")


def _same(a, b):
    return hmac.compare_digest(a.encode("utf-8"), b.encode("utf-8"))


class _Auth(paramiko.ServerInterface):
    def __init__(self, ctx, reject_all):
        self.ctx = ctx
        self.reject_all = reject_all
        self.user = None

    def get_allowed_auths(self, username):
        return "password"

    def check_auth_password(self, username, password):
        cfg = self.ctx.config
        ok = (not self.reject_all and _same(username, cfg["sftp_user"])
              and _same(password, cfg["sftp_pass"]))
        self.ctx.recorder.add("sftp", {"event": "auth_password", "user": username, "path": None,
                                       "ok": ok})
        if ok:
            self.user = username
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


class _Handle(paramiko.SFTPHandle):
    def __init__(self, owner, remote, writing, flags):
        super().__init__(flags)
        self.owner = owner
        self.remote = remote
        self.writing = writing
        self.size = 0

    def read(self, offset, length):
        # A dripping store answers every read, one byte at a time, never in time.
        if self.owner.drip is not None:
            time.sleep(self.owner.drip)
            length = min(length, 1)
        return super().read(offset, length)

    def write(self, offset, data):
        result = super().write(offset, data)
        self.size = max(self.size, offset + len(data))
        return result

    def close(self):
        super().close()
        if self.writing:
            self.owner.record("put", self.remote, size=self.size)


class _Files(paramiko.SFTPServerInterface):
    def __init__(self, server, ctx, drip=None, *args, **kwargs):
        super().__init__(server, *args, **kwargs)
        self.auth = server
        self.ctx = ctx
        self.drip = drip
        self.root = ctx.config["sftp_root"]

    def record(self, event, path, **extra):
        self.ctx.recorder.add("sftp", {"event": event, "user": self.auth.user, "path": path, **extra})

    @staticmethod
    def _remote(path):
        # normpath keeps a leading "//"; one slash is the root here.
        return "/" + posixpath.normpath("/" + (path or "")).lstrip("/")

    def _local(self, path):
        return os.path.join(self.root, *[p for p in self._remote(path).split("/") if p])

    def _attrs(self, local, name=None):
        attr = paramiko.SFTPAttributes.from_stat(os.stat(local))
        if name is not None:
            attr.filename = name
        return attr

    def canonicalize(self, path):
        # A client's chdir resolves the folder here; it is the only trace a chdir leaves.
        remote = self._remote(path)
        self.record("chdir", remote)
        return remote

    def list_folder(self, path):
        self.record("list", self._remote(path))
        try:
            local = self._local(path)
            return [self._attrs(os.path.join(local, n), n) for n in sorted(os.listdir(local))]
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)

    def stat(self, path):
        self.record("stat", self._remote(path))
        try:
            return self._attrs(self._local(path))
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)

    lstat = stat

    def open(self, path, flags, attr):
        remote = self._remote(path)
        writing = bool(flags & (os.O_WRONLY | os.O_RDWR))
        self.record("open", remote, write=writing)
        try:
            fd = os.open(self._local(path), flags, 0o644)
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)
        if flags & os.O_WRONLY:
            mode = "ab" if flags & os.O_APPEND else "wb"
        elif flags & os.O_RDWR:
            mode = "a+b" if flags & os.O_APPEND else "r+b"
        else:
            mode = "rb"
        try:
            f = os.fdopen(fd, mode)
        except OSError as exc:
            os.close(fd)
            return paramiko.SFTPServer.convert_errno(exc.errno)
        handle = _Handle(self, remote, writing, flags)
        handle.readfile = f
        if writing:
            handle.writefile = f
        return handle

    def remove(self, path):
        self.record("remove", self._remote(path))
        try:
            os.remove(self._local(path))
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)
        return paramiko.SFTP_OK

    def rename(self, oldpath, newpath):
        self.record("rename", self._remote(oldpath), to=self._remote(newpath))
        try:
            if os.path.exists(self._local(newpath)):
                return paramiko.SFTPServer.convert_errno(errno.EEXIST)
            os.rename(self._local(oldpath), self._local(newpath))
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)
        return paramiko.SFTP_OK

    def posix_rename(self, oldpath, newpath):
        self.record("rename", self._remote(oldpath), to=self._remote(newpath))
        try:
            os.replace(self._local(oldpath), self._local(newpath))
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)
        return paramiko.SFTP_OK

    def mkdir(self, path, attr):
        self.record("mkdir", self._remote(path))
        try:
            os.mkdir(self._local(path))
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)
        return paramiko.SFTP_OK

    def rmdir(self, path):
        self.record("rmdir", self._remote(path))
        try:
            os.rmdir(self._local(path))
        except OSError as exc:
            return paramiko.SFTPServer.convert_errno(exc.errno)
        return paramiko.SFTP_OK

    def chattr(self, path, attr):
        return paramiko.SFTP_OK


class SftpServer:
    def __init__(self, ctx, port):
        self.ctx = ctx
        self.host_key = paramiko.Ed25519Key(filename=ctx.config["sftp_host_key"])
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(32)
        self._stopping = threading.Event()

    def serve_forever(self):
        while not self._stopping.is_set():
            try:
                conn, addr = self.sock.accept()
            except OSError:
                if self._stopping.is_set():
                    return
                continue
            threading.Thread(target=self._connection, args=(conn, addr), daemon=True).start()

    def shutdown(self):
        self._stopping.set()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()

    def _connection(self, conn, addr):
        setting = self.ctx.modes.take("sftp")
        self.ctx.recorder.add("sftp", {"event": "connect", "user": None, "path": None})
        mode = setting["mode"] if setting else "normal"
        if mode == "stall":
            time.sleep(setting["seconds"])
            conn.close()
            return
        if mode == "garbage":
            try:
                conn.sendall((setting.get("body", DEFAULT_GARBAGE) + "\r\n").encode("utf-8"))
            except OSError:
                pass
            conn.close()
            return
        transport = paramiko.Transport(conn)
        transport.add_server_key(self.host_key)
        drip = setting["seconds"] if mode == "slow_reads" else None
        transport.set_subsystem_handler("sftp", paramiko.SFTPServer, _Files, self.ctx, drip)
        try:
            transport.start_server(server=_Auth(self.ctx, reject_all=(mode == "reject_auth")))
        except (paramiko.SSHException, EOFError, OSError) as exc:
            log.info("sftp: session with %s ended early: %s", addr[0], exc)
            transport.close()
            return
        while transport.is_active():
            time.sleep(0.2)
        transport.close()
