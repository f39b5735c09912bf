// PLACEHOLDER (skeleton): replaced by the x11 input work before anything lands.
