"""Reads the env.sh file that `standins.sh start` writes (export NAME='value' lines)."""


def read_env(path):
    env = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("export ") and "=" in line:
                name, value = line[len("export "):].split("=", 1)
                if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
                    value = value[1:-1].replace("'\\''", "'")
                env[name] = value
    return env
