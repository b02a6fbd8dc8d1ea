"""The environment of a headless program run in a folder of its own."""
import os


def headless_env(work):
    """Gives the program its program, application-data, Startup and runtime
    folders below work; returns the environment to start it with."""
    env = dict(os.environ)
    for key in ("PROGRAM", "APPDATA", "STARTUP", "RUNTIME"):
        path = os.path.join(work, key.lower())
        os.makedirs(path)
        env[f"TALLBELL_{key}_DIR"] = path
    return env
